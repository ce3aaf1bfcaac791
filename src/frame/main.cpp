#include "platform/ui/QtMessageService.h"
#include "platform/ui/QtShell.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillstack Portal"));
    qs::installQtMessageServices();
    qs::installQtShell();
    QMainWindow window;
    window.setObjectName(QStringLiteral("frmQuillstackPortal"));
    window.setWindowTitle(QStringLiteral("Quillstack Portal"));
    window.resize(900, 600);
    window.show();
    return app.exec();
}
