#include "httpsservice.h"

#include "jsonreply.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <thread>

namespace corvantis::devservice {

HttpsService::HttpsService(const QString& cert_file, const QString& key_file)
    : server_(QFile::encodeName(cert_file).constData(), QFile::encodeName(key_file).constData())
{
    // Answers are small: without this each one waits for the peer's delayed acknowledgement.
    server_.set_tcp_nodelay(true);
    // Unknown routes and refusals without a body of their own still answer in JSON.
    server_.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            reply_message(response, response.status,
                          response.status == 404 ? QStringLiteral("Not found.") : QStringLiteral("Request refused."));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Method, path and status only: headers and bodies carry credentials.
    server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::fprintf(stderr, "corvantis-devservice: %s %s %d\n", request.method.c_str(), request.path.c_str(),
                     response.status);
    });
}

int HttpsService::bind(const QString& host, int port)
{
    const std::string address = host.toStdString();
    if (port == 0)
        return std::max(server_.bind_to_any_port(address), 0);
    return server_.bind_to_port(address, port) ? port : 0;
}

void HttpsService::run()
{
    if (!stop_requested_)
        server_.listen_after_bind();
    finished_ = true;
}

void HttpsService::stop()
{
    stop_requested_ = true;
    // The server ignores a stop until it listens: a stop that comes as run() begins waits for it.
    while (!server_.is_running() && !finished_)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    server_.stop();
}

}  // namespace corvantis::devservice
