#pragma once

#include "restore/filecomparison.h"
#include "restore/fileversions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

namespace corvantis {

class CompareFilesThread;
class OpenVersionThread;

// Compares a version of a file with the file at its path on disk now, or two versions of it, for
// a window that must not wait: each version is fetched from its backup by an OpenVersionThread
// (restore/openversionthread.h), which leaves it read-only in the program's private folder, two
// side by side; then a CompareFilesThread reads and compares the two sides. Each comparison ends
// in one signal, compared or failed; a file that is not on disk fails at once, within compare(),
// without running the engine. A new comparison, stop() or the end of this object lets go of the
// workers of the one under way, so that they tell nobody. GUI thread.
class VersionComparison final : public QObject {
    Q_OBJECT
public:
    VersionComparison(qint64 computer_id, QString path, QObject* parent = nullptr);
    ~VersionComparison() override;

    // Compares `from` with `to`, or with the file on disk when there is no `to`.
    void compare(const FileVersion& from, const std::optional<FileVersion>& to);
    void stop();
    bool running() const { return running_; }

signals:
    void compared(const corvantis::FileComparison& comparison);
    void failed(corvantis::ComparisonFailure failure);

private:
    // Side 0 is compared from, side 1 against it.
    void fetch(int side, const FileVersion& version);
    void compare_when_fetched();
    void fail(ComparisonFailure failure);

    const qint64 computer_id_;
    const QString path_;
    bool running_ = false;
    std::array<std::optional<ComparedFile>, 2> sides_;
    std::array<QPointer<OpenVersionThread>, 2> fetching_;
    QPointer<CompareFilesThread> comparing_;
};

}  // namespace corvantis
