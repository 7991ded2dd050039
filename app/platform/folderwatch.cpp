/*
 * Sets one inotify watch per folder and boils every event down to a single state, which leaves
 * Quiet once and then holds until the next arm() or disarm(). arm() walks the roots and starts a
 * reader thread; that thread and report() both drain the same kernel queue under one mutex.
 * Whatever ends the watch goes through end_locked(), which also wakes the reader through an
 * eventfd so that it closes the inotify descriptor. disarm() must let go of the mutex before it
 * joins the reader.
 */
#include "platform/folderwatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <dirent.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace corvantis {
namespace {

// Everything that changes what the engine would store; reads and opens do not.
constexpr uint32_t FOLDER_EVENTS = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE
    | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems whose changes may be made by another computer, or by a process the kernel does not
// see writing: inotify hears nothing of those.
bool remote_or_fuse(const QByteArray& path)
{
    struct statfs info { };
    // A path that cannot be queried counts as local.
    if (::statfs(path.constData(), &info) != 0)
        return false;
    // Where long has 32 bits, a value such as 0xFF534D42 is negative in f_type; the cast makes it
    // match its case.
    switch (static_cast<unsigned long>(info.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case 0x00C36400UL:  // Ceph
    case V9FS_MAGIC:
    case NCP_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// The watches one user may hold are shared with every other program of theirs (editors, file
// managers, sync clients): the backup takes at most half, and beyond that runs every pass instead.
qsizetype watch_budget()
{
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    bool read = false;
    const qsizetype most = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toLongLong(&read) : 0;
    // A limit of 65536 gives 32768; an unreadable file or a limit of 0 gives 8192.
    return read && most > 0 ? most / 2 : 8192;
}

// Both the stored exclusions and the paths looked up go through here, so "/Data/Photos/" and
// "/data/photos" meet as the same key.
QString folded(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    return clean.toCaseFolded();
}

}  // namespace

// Methods ending in _locked, and watch_root() and watch_tree(), expect mutex_ to be held by the
// caller.
class FolderWatch::Inotify {
public:
    ~Inotify() { disarm(); }

    void arm(const Scope& scope)
    {
        // Comes before the lock because disarm() takes the same non-recursive mutex.
        disarm();
        std::lock_guard lock(mutex_);
        // Set before anything can fail, since end_locked() acts only on a Quiet watch.
        report_ = {State::Quiet, QString()};
        // Non-blocking, because read_events_locked() reads until the queue is empty while it holds
        // the mutex.
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        stop_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd_ < 0 || stop_fd_ < 0) {
            end_locked(State::Unwatchable, QStringLiteral("no inotify instance: %1").arg(error_text()));
            return;
        }
        excluded_.clear();
        budget_ = watch_budget();
        for (const QString& folder : scope.excluded_folders)
            excluded_.insert(folded(folder));
        for (const QString& root : scope.roots) {
            if (report_.state != State::Quiet)
                break;
            watch_root(root);
        }
        // The reader's first step takes the mutex, so it waits until arm() has returned.
        if (report_.state == State::Quiet)
            reader_ = std::thread([this] { listen(); });
    }

    Report report()
    {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0 && report_.state == State::Quiet)
            read_events_locked();
        return report_;
    }

    void disarm()
    {
        {
            // Released before the join: the reader needs the mutex to leave its loop, and holding
            // it here would deadlock.
            std::lock_guard lock(mutex_);
            if (report_.state == State::Quiet)
                end_locked(State::Unarmed, QString());
            report_ = {State::Unarmed, QString()};
        }
        if (reader_.joinable())
            reader_.join();
        std::lock_guard lock(mutex_);
        // A reader that ran has closed this already and left -1; the call matters when arm() ended
        // without starting one.
        close_locked(fd_);
        close_locked(stop_fd_);
        watched_.clear();
    }

private:
    struct Watched {
        QString folder;
        // Only these names count (a file chosen on its own is watched through its folder); all
        // when empty.
        QStringList only_names;
    };

    static QString error_text() { return QString::fromLocal8Bit(std::strerror(errno)); }

    static void close_locked(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void end_locked(State state, const QString& detail)
    {
        // The first end wins, so a later event cannot replace the reason already recorded.
        if (report_.state != State::Quiet)
            return;
        report_ = {state, detail};
        // The reader leaves its poll and closes the watch, which frees the kernel's part of it.
        if (stop_fd_ >= 0) {
            // An eventfd takes exactly eight bytes. Its counter is not read back, so the wake-up
            // holds even if it is written before the reader reaches poll().
            const uint64_t one = 1;
            static_cast<void>(::write(stop_fd_, &one, sizeof one));
        }
    }

    // False when the watch has ended.
    bool add_watch_locked(const QString& path, uint32_t mask, const QString& only_name = QString())
    {
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), mask | IN_DONT_FOLLOW);
        if (wd < 0) {
            // An unreadable folder is skipped and the walk goes on.
            if (errno == EACCES)
                return true;
            // The path vanished between being found and being watched, which is itself a change.
            if (errno == ENOENT || errno == ENOTDIR)
                end_locked(State::Changed, path);
            else if (errno == ENOSPC)
                end_locked(
                    State::Unwatchable,
                    QStringLiteral("more folders than the system lets one user watch (fs.inotify.max_user_watches)"));
            else
                end_locked(State::Unwatchable, QStringLiteral("%1: %2").arg(path, error_text()));
            return false;
        }
        if (watched_.size() >= budget_) {
            end_locked(
                State::Unwatchable,
                QStringLiteral("more than %1 folders, half of what the system lets one user watch").arg(budget_));
            return false;
        }
        // The kernel gives a folder watched twice the same descriptor.
        auto found = watched_.find(wd);
        // An empty list means every name. Choosing /a/x.txt and /a/y.txt gives both names for /a;
        // choosing /a as well clears the list, whichever comes first.
        if (found == watched_.end())
            watched_.insert(wd, {path, only_name.isEmpty() ? QStringList() : QStringList{only_name}});
        else if (found->only_names.isEmpty() || only_name.isEmpty())
            found->only_names.clear();
        else
            found->only_names.append(only_name);
        return true;
    }

    void watch_root(const QString& root)
    {
        const QByteArray encoded = QFile::encodeName(root);
        struct stat info { };
        if (::lstat(encoded.constData(), &info) != 0)
            return;
        if (remote_or_fuse(encoded)) {
            end_locked(State::Unwatchable, QStringLiteral("%1 is on a network or FUSE file system").arg(root));
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            watch_tree(root, info.st_dev);
            return;
        }
        // A file or a link chosen on its own: itself, and its name in its folder for a replacement.
        const QString parent = QFileInfo(root).absolutePath();
        const QString name = QFileInfo(root).fileName();
        // A link is covered by the second watch alone.
        if (!S_ISLNK(info.st_mode) && !add_watch_locked(root, FOLDER_EVENTS))
            return;
        // IN_MASK_ADD widens a watch the folder may already have; without it a folder watched in
        // full would stop reporting writes.
        add_watch_locked(parent, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MASK_ADD, name);
    }

    void watch_tree(const QString& root, dev_t root_device)
    {
        // Each entry carries its parent's device number, so that crossing into another file system
        // shows. The explicit stack keeps deep trees off the call stack.
        std::vector<std::pair<QString, dev_t>> pending{{root, root_device}};
        while (!pending.empty() && report_.state == State::Quiet) {
            const auto [folder, parent_device] = pending.back();
            pending.pop_back();
            if (excluded_.contains(folded(folder)))
                continue;
            const QByteArray encoded = QFile::encodeName(folder);
            struct stat info { };
            // A subfolder gone by now needs no report here: its parent was watched before it was
            // listed, so the removal is in the queue.
            if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            // The file system type is asked for only where the device changes, not for every
            // folder.
            if (info.st_dev != parent_device && remote_or_fuse(encoded)) {
                end_locked(State::Unwatchable, QStringLiteral("%1 is on a network or FUSE file system").arg(folder));
                return;
            }
            // Watched before it is read, so that an entry made while it is read is heard.
            if (!add_watch_locked(folder, FOLDER_EVENTS | IN_ONLYDIR | IN_EXCL_UNLINK))
                return;
            DIR* listing = ::opendir(encoded.constData());
            if (!listing)
                continue;
            while (const dirent* entry = ::readdir(listing)) {
                // Links have their own type and are dropped here, so the walk cannot loop.
                // DT_UNKNOWN comes from file systems that do not fill in the type, and lstat()
                // decides.
                if ((entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) || std::strcmp(entry->d_name, ".") == 0
                    || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                const QString child = folder + QLatin1Char('/') + QFile::decodeName(entry->d_name);
                bool is_folder = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat child_info { };
                    is_folder = ::lstat(QFile::encodeName(child).constData(), &child_info) == 0
                        && S_ISDIR(child_info.st_mode);
                }
                if (is_folder)
                    pending.emplace_back(child, info.st_dev);
            }
            ::closedir(listing);
        }
    }

    void read_events_locked()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        while (report_.state == State::Quiet) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            // An empty queue ends up here too, as -1 with EAGAIN.
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length && report_.state == State::Quiet;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Events vary in length: the 16-byte header with a name padded to 16 bytes moves
                // the offset by 32.
                offset += ssize_t(sizeof(inotify_event) + event->len);
                take_event_locked(*event);
            }
        }
    }

    void take_event_locked(const inotify_event& event)
    {
        // Checked first, because an overflow event carries descriptor -1 and the lookup below
        // would drop it.
        if (event.mask & IN_Q_OVERFLOW) {
            end_locked(State::Overflowed, QString());
            return;
        }
        const auto found = watched_.constFind(event.wd);
        if (found == watched_.constEnd())
            return;
        const QString name = event.len > 0 ? QFile::decodeName(event.name) : QString();
        if (!found->only_names.isEmpty() && !name.isEmpty() && !found->only_names.contains(name))
            return;
        // Excluded folders have no watch of their own, but their parent still reports changes to
        // the entry itself.
        if (!name.isEmpty() && excluded_.contains(folded(found->folder + QLatin1Char('/') + name)))
            return;
        // Unmount and removal notices, which the kernel sends unasked and without a name, pass the
        // filters and count as changes.
        end_locked(State::Changed, found->folder);
    }

    void listen()
    {
        int fd = -1;
        int stop_fd = -1;
        {
            std::lock_guard lock(mutex_);
            fd = fd_;
            stop_fd = stop_fd_;
        }
        // Polling happens without the mutex so that report() and disarm() can get in. The copied
        // descriptors stay valid, as only this thread closes them before it is joined.
        pollfd waits[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        for (;;) {
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                break;
            std::lock_guard lock(mutex_);
            if (waits[0].revents & POLLIN)
                read_events_locked();
            if (report_.state != State::Quiet || (waits[1].revents & POLLIN))
                break;
        }
        std::lock_guard lock(mutex_);
        // Sets fd_ to -1 under the mutex, so report() stops reading and answers from report_.
        close_locked(fd_);
    }

    std::mutex mutex_;
    int fd_ = -1;
    int stop_fd_ = -1;
    std::thread reader_;
    Report report_;
    // Keyed by the kernel's watch descriptor, the only thing an event names its folder by.
    QHash<int, Watched> watched_;
    QSet<QString> excluded_;
    qsizetype budget_ = 0;
};

FolderWatch::FolderWatch()
    : watch_(std::make_unique<Inotify>())
{
}

// Defined here because unique_ptr needs the complete Inotify to delete it; that destructor disarms
// and joins the reader.
FolderWatch::~FolderWatch() = default;

void FolderWatch::arm(const Scope& scope)
{
    watch_->arm(scope);
}

FolderWatch::Report FolderWatch::report()
{
    return watch_->report();
}

void FolderWatch::disarm()
{
    watch_->disarm();
}

}  // namespace corvantis
