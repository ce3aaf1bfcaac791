/*
 * Turns a SaveOutcome into a yes or no for closing the window. Saved passes silently; every other
 * kind shows one box that names the item, then answers false so the caller keeps its edits.
 */
#include "dialogs/SaveOutcomeBox.h"

#include "frame/MyUtilsSystem.h"
#include "frame/ui/SuiteMessages.h"

#include <QWidget>

namespace qs {

bool ReportSaveOutcome(const SaveOutcome& AOutcome, QWidget* AOwner, const QString& AWhat)
{
    // Example: with AWhat empty and the name Invoices, every text below reads "Invoices" with the
    // double quotes around it.
    const QString what = AWhat.isEmpty() ? u'"' + AOutcome.name + u'"' : AWhat;
    switch (AOutcome.kind) {
    case SaveOutcome::Kind::Saved:
        return true;
    case SaveOutcome::Kind::Changed:
        ShowMessageBox(SaveOutcomeText::Changed.arg(what), SaveOutcomeText::ChangedCaption, 0,
                       AOwner);
        return false;
    case SaveOutcome::Kind::Deleted:
        // When the file now holds another item, its name is quoted the same way and the
        // deleted-or-renamed text is used; otherwise it is the plain deleted text.
        ShowMessageBox(AOutcome.other.isEmpty() ? SaveOutcomeText::Deleted.arg(what)
                                                : SaveOutcomeText::DeletedOrRenamed.arg(
                                                      what, u'"' + AOutcome.other + u'"'),
                       SaveOutcomeText::ChangedCaption, 0, AOwner);
        return false;
    case SaveOutcome::Kind::Unreadable:
        ShowMessageBox(SaveOutcomeText::Unreadable.arg(what, AOutcome.file),
                       SaveOutcomeText::ChangedCaption, 0, AOwner);
        return false;
    case SaveOutcome::Kind::NameTaken:
        GetSuiteMessage().ItemExists(AOwner, AOutcome.name);
        return false;
    case SaveOutcome::Kind::Failed:
        break;
    }
    // Failed ends up here. With no file path there is no folder to name, so the shorter text is
    // used.
    const QString text = AOutcome.file.isEmpty()
                             ? SaveOutcomeText::CouldNotSaveNoFile.arg(what)
                             : SaveOutcomeText::CouldNotSave.arg(what, AOutcome.file);
    ShowMessageBox(text, SaveOutcomeText::CouldNotSaveCaption, 0, AOwner);
    return false;
}

} // namespace qs
