/*
 * Supplies the folder picker, a directories-only QFileDialog run through the installed modal
 * runner. It returns the chosen folder, or an empty string when the dialog is not accepted.
 * installQtShell registers a function-static instance with setShell.
 */
#include "platform/ui/QtShell.h"

#include "platform/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace qs {

QString QtShell::browseForFolder(QObject* owner, const QString& title, const QString& startFolder)
{
    QWidget* parent = qobject_cast<QWidget*>(owner);
    if (!parent)
        parent = QApplication::activeWindow();
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("BrowseForFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Never the program's working folder, which means nothing to the user.
    const QString start = startFolder.trimmed();
    // A blank start folder, or one that is not a directory, falls back to the home folder.
    dialog.setDirectory(!start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath());
    if (modalRunner().run(dialog) != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

void installQtShell()
{
    static QtShell shellImpl;
    setShell(&shellImpl);
}

} // namespace qs
