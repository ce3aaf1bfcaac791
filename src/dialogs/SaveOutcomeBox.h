#pragma once

#include "data/store/SaveOutcome.h"

#include <QString>

class QWidget;

// Tells the user what a save did, in the suite's plain message box, for
// every window that saves an item: a window closes only on a stored edit.
namespace qs {

namespace SaveOutcomeText {
// %1 names the item (by default its name in double quotes), %2 its file.
inline const QString CouldNotSave =
    QStringLiteral("Could not save %1 to \"%2\". Please try again.");
// The item has no folder to go to (a shared one while the shared folder is
// not there).
inline const QString CouldNotSaveNoFile = QStringLiteral("Could not save %1. Please try again.");
inline const QString CouldNotSaveCaption = QStringLiteral("Could Not Save");
// %1 names the item as its file has it now.
inline const QString Changed =
    QStringLiteral("Another program changed %1 meanwhile, so your changes were not saved.\n\n"
                   "Press OK again to save your changes over the other program's, or Cancel to "
                   "keep those.");
inline const QString Deleted =
    QStringLiteral("Another program deleted %1 meanwhile, so your changes were not saved.\n\n"
                   "Press OK again to save your changes anew, or Cancel to leave it deleted.");
// %1 names the item as its file had it, %2 the other item its file holds now.
inline const QString DeletedOrRenamed =
    QStringLiteral("Another program deleted or renamed %1 meanwhile; its file now holds %2. Your "
                   "changes were not saved.\n\n"
                   "Press OK again to save your changes anew, leaving %2 as it is, or Cancel "
                   "to leave it so.");
// %1 names the item, %2 its file.
inline const QString Unreadable =
    QStringLiteral("Another program replaced the file \"%2\" of %1 meanwhile with one that cannot "
                   "be read as it, so your changes were not saved.\n\n"
                   "Press OK again to replace that file with your changes, or Cancel to leave "
                   "it as it is.");
inline const QString ChangedCaption = QStringLiteral("Changes Not Saved");
} // namespace SaveOutcomeText

// Shows the box for an outcome other than Saved. True when the edit is
// stored, so the window may close; false keeps it open, with the user's
// edits for the next OK. AWhat names the item in the texts; empty: its
// name in double quotes. A save anew that found the name taken shows the
// suite's "already exists" box.
bool ReportSaveOutcome(const SaveOutcome& AOutcome, QWidget* AOwner, const QString& AWhat = {});

} // namespace qs
