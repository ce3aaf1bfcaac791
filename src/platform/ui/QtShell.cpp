#include "platform/ui/QtShell.h"

#include "platform/MessageService.h"

#include <QApplication>
#include <QFileDialog>

namespace qs {

QString QtShell::browseForFolder(QObject* owner, const QString& title)
{
    QWidget* parent = qobject_cast<QWidget*>(owner);
    if (!parent)
        parent = QApplication::activeWindow();
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("BrowseForFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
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
