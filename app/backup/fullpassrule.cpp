/*
 * Goes through the facts in a fixed order and returns the first reason to run the engine, so the
 * log names one reason even when several hold. Only a Quiet watch, reached after every other
 * check, returns nothing.
 */
#include "backup/fullpassrule.h"

namespace corvantis {

std::optional<QString> full_pass_reason(const PassFacts& facts)
{
    if (facts.forced)
        return QStringLiteral("the person asked for it");
    if (!facts.last_full_backup)
        return QStringLiteral("no full backup yet since the program started");
    // An age of 86399 seconds still passes and 86400 is due. The check above guarantees that there
    // is a start to count from.
    const qint64 age = facts.last_full_backup->secsTo(facts.now);
    // A clock set back says nothing about the time gone by: run.
    if (age < 0 || age >= FULL_PASS_EVERY_SECONDS)
        return QStringLiteral("the daily full backup is due");
    if (facts.slept)
        return QStringLiteral("the computer slept since the last backup");
    if (!facts.same_selection)
        return QStringLiteral("the selection changed");
    switch (facts.watch.state) {
    case FolderWatch::State::Quiet:
        return std::nullopt;
    case FolderWatch::State::Changed:
        return QStringLiteral("a change in %1").arg(facts.watch.detail);
    case FolderWatch::State::Overflowed:
        return QStringLiteral("more changes than the watch could follow");
    case FolderWatch::State::Unwatchable:
        return QStringLiteral("the selection cannot be watched: %1").arg(facts.watch.detail);
    case FolderWatch::State::Unarmed:
        break;
    }
    // Unarmed ends here, so a watch that was not set up counts as a reason to run.
    return QStringLiteral("the selection is not watched");
}

}  // namespace corvantis
