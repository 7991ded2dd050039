/*
 * Runs the stored call first and reports answered after it, because the receiver reads its result.
 */
#include "core/backgroundcall.h"

namespace corvantis {

BackgroundCall::BackgroundCall(QString name, std::function<void()> call)
    : Worker(std::move(name))
    , call_(std::move(call))
{
}

void BackgroundCall::work()
{
    call_();
    report(&BackgroundCall::answered);
}

}  // namespace corvantis
