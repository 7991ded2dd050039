#pragma once

#include <QString>
#include <QThread>

#include <atomic>

namespace corvantis::test {

// A plain-HTTP relay on a loopback port in front of the REST storage, served from its own thread so
// that the test may block (on an engine run, say) while it relays. Requests and answers pass
// through unchanged, except the first upload of a data pack larger than `large_body` bytes, which
// is answered at once with "500 Internal Server Error" and a closed connection: a storage that
// fails one large upload once, as a brief error on the way does. Made, started and destroyed on
// the test thread; faults_answered() from any thread.
class UploadFaultProxy {
public:
    // storage_url: the storage's own address, "http://127.0.0.1:<port>".
    UploadFaultProxy(const QString& storage_url, qint64 large_body);
    ~UploadFaultProxy();
    UploadFaultProxy(const UploadFaultProxy&) = delete;
    UploadFaultProxy& operator=(const UploadFaultProxy&) = delete;

    // Whether it listens; the address to hand out instead of the storage's own.
    bool start();
    QString url() const;
    // How many uploads it has failed.
    int faults_answered() const { return faults_answered_.load(); }

private:
    class Server;

    QThread thread_;
    Server* server_ = nullptr;
    quint16 port_ = 0;
    std::atomic<int> faults_answered_{0};
};

}  // namespace corvantis::test
