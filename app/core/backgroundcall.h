#pragma once

#include "core/worker.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvantis {

// A blocking call (a service request, a read of the credential store) run on a worker so that the
// GUI thread never waits for it. Its result is handed to `deliver` as a queued call on the
// `context` object's thread (a window). The result is dropped, and nothing waits for it, when the
// context has gone by then or the program is ending; the worker itself follows the one life cycle
// (core/worker.h), so the program's bounded end covers it. The call must not touch `context`.
//
// Start from the GUI thread. The call fails only as its own result says.
class BackgroundCall final : public Worker {
    Q_OBJECT
public:
    BackgroundCall(QString name, std::function<void()> call);

signals:
    void answered();

protected:
    void work() override;

private:
    const std::function<void()> call_;
};

template <typename Result>
void call_in_background(QObject* context, QString name, std::function<Result()> call,
                        std::function<void(Result)> deliver)
{
    auto result = std::make_shared<std::optional<Result>>();
    auto* worker = new BackgroundCall(std::move(name), [result, call = std::move(call)] { *result = call(); });
    QObject::connect(worker, &BackgroundCall::answered, context,
                     [result, deliver = std::move(deliver)] { deliver(std::move(**result)); });
    start_worker(worker);
}

}  // namespace corvantis
