/*
 * Brings the service up in stages, serves HTTPS until a shutdown signal and then stops the storage
 * server. Options and seed file are read before the state folder is touched, and the state is
 * loaded before the storage server starts because the storage credentials come from it. The routes
 * are registered before the port is bound, so the first connection already finds them. A failed
 * stage ends the program with 1.
 */
#include "adminroutes.h"
#include "authroutes.h"
#include "backuproutes.h"
#include "cephbuckets.h"
#include "faultinjector.h"
#include "httpsservice.h"
#include "repositoryfolders.h"
#include "routetable.h"
#include "seedfile.h"
#include "serviceoptions.h"
#include "servicestate.h"
#include "shutdownsignal.h"
#include "storageserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <memory>

using namespace corvantis::devservice;

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "corvantis-devservice: %s\n", qPrintable(message));
    return 1;
}

// A folder made here is private to the user; an existing one keeps the permissions it has.
bool prepare_state_dir(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool write_port_file(const QString& path, int port)
{
    // QSaveFile writes to a temporary file and renames it in commit(), so a process waiting for
    // the port file never reads half a number. A failed write() makes commit() return false, which
    // is why its result is not checked separately.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(port) + '\n');
    return file.commit();
}

}  // namespace

int main(int argc, char* argv[])
{
    // Comes before any thread is started, because a new thread inherits the signal mask of the
    // thread that creates it.
    block_shutdown_signals();
    QCoreApplication application(argc, argv);

    const ParsedOptions parsed = parse_options(QCoreApplication::arguments());
    if (!parsed.help.isEmpty()) {
        std::fputs(qPrintable(parsed.help), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "corvantis-devservice: %s\nTry --help.\n", qPrintable(parsed.error));
        // Exit code 2 tells a bad command line apart from the 1 that fail() returns.
        return 2;
    }
    const ServiceOptions& options = *parsed.options;

    QList<SeedAccount> seed;
    if (!options.seed_file.isEmpty()) {
        const SeedReadResult read = read_seed_file(options.seed_file);
        if (!read.ok)
            return fail(read.error);
        seed = read.accounts;
    }
    // Resolved once against the working directory, so each path derived from it below is absolute.
    const QString state_dir = QDir(options.state_dir).absolutePath();
    if (!prepare_state_dir(state_dir))
        return fail(QStringLiteral("cannot prepare the state folder ") + state_dir);

    StorageServer storage(options.rclone, state_dir + QStringLiteral("/storage"),
                          state_dir + QStringLiteral("/htpasswd"), state_dir + QStringLiteral("/rclone.log"));
    // RepositoryFolders keeps a reference to `storage`, and `state` is given both objects, so the
    // order of declaration matters: locals are destroyed in reverse, the users before what they
    // use.
    std::unique_ptr<RepositoryStore> repositories;
    if (options.ceph_gateway.isEmpty())
        repositories = std::make_unique<RepositoryFolders>(state_dir + QStringLiteral("/storage"), storage);
    else
        repositories = std::make_unique<CephBuckets>(CephBuckets::Settings{
            options.ceph_conf, options.ceph_gateway, options.ceph_tenant, options.ceph_ca, options.rclone});
    ServiceState state(StateFile(state_dir + QStringLiteral("/state.json")), *repositories, storage,
                       options.maintenance_seconds);
    const StateLoadResult loaded = state.load(seed);
    if (!loaded.ok)
        return fail(loaded.error);
    const StorageStartResult started = storage.start(state.storage_credentials());
    if (!started.ok)
        return fail(started.error);

    HttpsService https(options.cert_file, options.key_file);
    if (!https.is_valid())
        return fail(QStringLiteral("cannot load the certificate or key"));
    // The registered handlers keep the address of `routes` and use `faults`, so both have to live
    // until run() has returned.
    FaultInjector faults;
    RouteTable routes(https.server(), faults, options.auth_token);
    add_auth_routes(routes, state, options.auth_token);
    add_backup_routes(routes, state);
    add_admin_routes(routes, state, faults);

    const int port = https.bind(options.host, options.port);
    if (port == 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(options.host).arg(options.port));
    // With port 0 the real number is known only after bind(). A client that reads the file before
    // run() begins can already connect.
    if (!options.port_file.isEmpty() && !write_port_file(options.port_file, port))
        return fail(QStringLiteral("cannot write the port file ") + options.port_file);
    std::fprintf(stderr, "corvantis-devservice: serving https://%s:%d, storage %s\n", qPrintable(options.host), port,
                 qPrintable(options.ceph_gateway.isEmpty() ? storage.url() : options.ceph_gateway));

    {
        // The signal callback makes run() return. The block ends the watcher, which holds `https`
        // by reference, before the storage server is stopped.
        const ShutdownSignalWatcher watcher([&https] { https.stop(); });
        https.run();
    }
    storage.stop();
    std::fprintf(stderr, "corvantis-devservice: stopped\n");
    return 0;
}
