#pragma once

#include <QString>

#include <httplib.h>

#include <atomic>

namespace corvantis::devservice {

// The HTTPS server on its loopback port. Requests are served on a pool of threads.
class HttpsService {
public:
    HttpsService(const QString& cert_file, const QString& key_file);

    // False when the certificate or key could not be loaded.
    bool is_valid() const { return server_.is_valid(); }
    httplib::Server& server() { return server_; }

    // Binds and listens; port 0 picks a free port. Returns the port, or 0 on failure.
    int bind(const QString& host, int port);
    // Serves until stop(); connections that arrive between bind() and run() wait in the backlog.
    void run();
    // From any thread, also before run() has begun listening.
    void stop();

private:
    httplib::SSLServer server_;
    std::atomic<bool> stop_requested_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace corvantis::devservice
