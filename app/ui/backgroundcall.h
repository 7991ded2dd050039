#pragma once

#include "ui/loadingdialog.h"

#include <QEventLoop>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

// Runs a blocking call (a service request) on a worker thread while the window shows a busy
// notice, and returns its result. The GUI thread's event loop keeps running meanwhile, so the
// heartbeat, the status refresh and the stuck detection go on; the window must not let the person
// start a second call meanwhile (the busy notice is modal to it). Returns when the call has
// returned: the calls used here end within their own time-outs. GUI thread only.
template <typename Result>
Result call_in_background(QWidget* window, const QString& busy_title, std::function<Result()> call)
{
    std::optional<Result> result;
    const std::unique_ptr<QThread> worker(QThread::create([&result, &call] { result = call(); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    LoadingDialog busy(window, busy_title);
    busy.setWindowModality(Qt::WindowModal);
    busy.show();
    worker->start();
    loop.exec();
    return std::move(*result);
}

}  // namespace corvantis
