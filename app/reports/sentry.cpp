/*
 * Gives the whole program one shared reporting client. init() installs it, and the other functions
 * fetch it and pass their arguments on; with no client, before init() or after the exit hook, they
 * do nothing. The mutex guards only the pointer, never a call into the client.
 */
#include "reports/sentry.h"

#include "core/constants.h"
#include "core/deployment.h"
#include "reports/sentryclient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace corvantis::sentry {
namespace {

std::mutex client_mutex;
std::shared_ptr<SentryClient> current_client;

// The returned copy shares ownership, so the client stays alive through the caller's use even if
// another thread replaces it meanwhile.
std::shared_ptr<SentryClient> client()
{
    std::lock_guard lock(client_mutex);
    return current_client;
}

// Hands back the previous client, so that the caller can stop it after the lock is released and
// other threads are not held up.
std::shared_ptr<SentryClient> replace_client(std::shared_ptr<SentryClient> replacement)
{
    std::lock_guard lock(client_mutex);
    current_client.swap(replacement);
    return replacement;
}

// Runs from exit(), before the statics that a post in flight still uses are destroyed: the
// sending thread must be joined here, not left to static destruction. libcurl and its TLS library
// are set up before this is registered, so that their own exit handlers run after it.
void stop_at_exit()
{
    // The pointer is cleared before the stop, so later reports find no client.
    if (const std::shared_ptr<SentryClient> last = replace_client(nullptr))
        last->stop();
}

QString type_name_of(const std::exception& exception)
{
    // typeid on a reference gives the thrown object's own type, not std::exception. With GCC or
    // Clang a std::runtime_error reads "St13runtime_error" here and "std::runtime_error" once
    // demangled.
    const char* mangled = typeid(exception).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                                &std::free);
    if (status == 0 && demangled)
        return QString::fromUtf8(demangled.get());
#endif
    return QString::fromUtf8(mangled);
}

}  // namespace

void init()
{
    // init() may run again to replace the client, but the exit hook must be registered only once.
    static std::once_flag exit_hook;
    std::call_once(exit_hook, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        std::atexit(stop_at_exit);
    });

    SentryOptions options;
    options.dsn = deployment().report_address;
    options.release = VERSION;
    options.send_default_pii = true;
    options.environment = IS_DEV() ? QStringLiteral("dev") : QStringLiteral("prod");
    options.traces_sample_rate = 1.0;
    // The new client is in place before the old one stops, so reports made meanwhile go to the new
    // one.
    if (const std::shared_ptr<SentryClient> previous = replace_client(std::make_shared<SentryClient>(options)))
        previous->stop();
}

void set_user(const QVariantMap& user_info)
{
    if (const auto current = client())
        current->set_user(user_info);
}

void capture_exception(const std::exception& exception)
{
    capture_exception(type_name_of(exception), QString::fromUtf8(exception.what()));
}

void capture_exception(const QString& type_name, const QString& message)
{
    if (const auto current = client())
        current->capture_exception(type_name, message);
}

void capture_message(const QString& message, const QString& level)
{
    if (const auto current = client())
        current->capture_message(message, level);
}

void set_tag(const QString& tag, const QString& value)
{
    if (const auto current = client())
        current->set_tag(tag, value);
}

void set_context(const QString& key, const QVariantMap& value)
{
    if (const auto current = client())
        current->set_context(key, value);
}

void flush(int timeout_ms)
{
    if (const auto current = client())
        current->flush(timeout_ms);
}

}  // namespace corvantis::sentry
