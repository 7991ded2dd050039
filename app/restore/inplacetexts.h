#pragma once

#include "restore/inplaceoutcome.h"
#include "restore/restorepreview.h"

#include <QLocale>
#include <QString>

namespace corvantis {

// What the windows of a restore to the original place say, in the person's language: the
// preview's groups and totals and the message once it has ended. Pure functions; any thread.

QString change_group_title(ChangeGroup group);
// The same in a word or two, beside each file of the list.
QString change_group_label(ChangeGroup group);
// One line per group that holds anything (the removed group only with `exact_copy`), each with its
// count and size, then the files left alone; a restore that would change nothing says so.
QString preview_summary_text(const RestorePreview& preview, bool exact_copy, const QLocale& locale);
QString outcome_title(const InPlaceOutcome& outcome);
QString outcome_text(const InPlaceOutcome& outcome);

}  // namespace corvantis
