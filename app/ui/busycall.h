#pragma once

#include "core/backgroundcall.h"
#include "ui/loadingdialog.h"

#include <QPointer>

namespace corvantis {

// A background call (core/backgroundcall.h) for a window: while it runs, a busy notice that is
// modal to the window keeps the person from starting a second one; the notice goes when the
// result arrives, just before `deliver` runs on the window. When the window goes first, the
// notice goes with it and the result is dropped. GUI thread only.
template <typename Result>
void call_with_busy_notice(QWidget* window, const QString& busy_title, QString name, std::function<Result()> call,
                           std::function<void(Result)> deliver)
{
    QPointer<LoadingDialog> busy = new LoadingDialog(window, busy_title);
    busy->setWindowModality(Qt::WindowModal);
    busy->show();
    call_in_background<Result>(window, std::move(name), std::move(call),
                               [busy, deliver = std::move(deliver)](Result result) {
                                   if (busy) {
                                       busy->hide();
                                       busy->deleteLater();
                                   }
                                   deliver(std::move(result));
                               });
}

}  // namespace corvantis
