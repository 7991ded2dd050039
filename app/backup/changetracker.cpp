#include "backup/changetracker.h"

#include "backup/fullpassrule.h"
#include "core/clock.h"

#include <QDir>

namespace corvantis {
namespace {

// The exclusions that name one folder outright; a pattern may match anywhere, so changes under it
// still count, which at worst runs a pass for nothing.
QStringList plain_folders(const QStringList& exclusions)
{
    QStringList folders;
    for (const QString& entry : exclusions) {
        if (QDir::isAbsolutePath(entry) && !entry.contains(QLatin1Char('*')) && !entry.contains(QLatin1Char('?'))
            && !entry.contains(QLatin1Char('[')))
            folders.append(entry);
    }
    return folders;
}

}  // namespace

ChangeTracker::Verdict ChangeTracker::verdict(bool forced, const WrittenSelection& selection)
{
    std::lock_guard lock(mutex_);
    PassFacts facts;
    facts.forced = forced;
    facts.last_full_backup = backed_up_at_;
    facts.now = current_time();
    facts.slept = slept_;
    facts.same_selection = backed_up_selection_ == selection_fingerprint(selection);
    facts.watch = watch_.report();
    return {full_pass_reason(facts), totals_.value_or(Totals{})};
}

void ChangeTracker::backup_starting(const WrittenSelection& selection)
{
    // A replaced thread may still be arming: the later start must be the one whose watch counts.
    std::lock_guard arming(arming_);
    {
        std::lock_guard lock(mutex_);
        // Until this backup finishes there is no base: a stopped or failed one leaves changes
        // unstored.
        backed_up_at_.reset();
        totals_.reset();
        slept_ = false;
        starting_at_ = current_time();
        starting_selection_ = selection_fingerprint(selection);
    }
    QStringList roots = selection.inclusions;
    for (const QString& missing : selection.missing)
        roots.removeAll(missing);
    watch_.arm({roots, plain_folders(selection.exclusions)});
}

void ChangeTracker::backed_up(Totals totals)
{
    std::lock_guard lock(mutex_);
    if (!starting_at_)
        return;
    backed_up_at_ = std::exchange(starting_at_, std::nullopt);
    backed_up_selection_ = starting_selection_;
    totals_ = totals;
}

void ChangeTracker::slept()
{
    std::lock_guard lock(mutex_);
    slept_ = true;
}

}  // namespace corvantis
