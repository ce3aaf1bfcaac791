/*
 * Shows the program's message requests as a QMessageBox and maps the result back. The request's
 * icon and button set pick the box's icon and standard buttons, the box runs modally, and the
 * clicked button becomes an ID code. installQtMessageServices hands function-static instances to
 * setMessageService and setModalRunner, so both live until the process exits.
 */
#include "platform/ui/QtMessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace qs {

namespace {

// Any ID other than the four listed gives NoButton.
QMessageBox::StandardButton toStandard(int id)
{
    switch (id) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

// Anything other than Ok, Yes or No becomes IDCANCEL, including Escape and closing the box.
int fromStandard(int button)
{
    switch (button) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

} // namespace

int QtMessageService::show(const MessageRequest& r)
{
    QWidget* parent = qobject_cast<QWidget*>(r.owner);
    // The active window may be null as well; the box then has no parent.
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(r.text);
    box.setWindowTitle(r.caption.isEmpty() ? QStringLiteral("Message") : r.caption);
    switch (r.icon) {
    case MessageIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // Stays empty for a button set not handled in the switch.
    QMessageBox::StandardButtons buttons;
    switch (r.buttons) {
    case MessageButtons::OK:
        buttons = QMessageBox::Ok;
        break;
    case MessageButtons::OKCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MessageButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MessageButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    box.setStandardButtons(buttons);
    if (r.defaultButton)
        box.setDefaultButton(toStandard(r.defaultButton));
    // Escape and closing map to Cancel when the box has one, otherwise to No. An OK-only box gets
    // no escape button.
    if (buttons & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    // *showAgain true means the message is still wanted. Ticking the box writes false back.
    if (r.showAgain && *r.showAgain)
        box.setCheckBox(new QCheckBox(QStringLiteral("Do not show this message again"), &box));
    const int clicked = box.exec();
    if (r.showAgain && box.checkBox())
        *r.showAgain = !box.checkBox()->isChecked();
    // Yes/No boxes have no Cancel; closing them counts as No.
    if (r.buttons == MessageButtons::YesNo && clicked != QMessageBox::Yes)
        return IDNO;
    // An OK box answers IDOK however it was closed.
    if (r.buttons == MessageButtons::OK)
        return IDOK;
    // For OK/Cancel and Yes/No/Cancel, closing the box comes back as IDCANCEL.
    return fromStandard(clicked);
}

int QtModalRunner::run(QDialog& dialog)
{
    return dialog.exec();
}

void installQtMessageServices()
{
    static QtMessageService messages;
    static QtModalRunner runner;
    setMessageService(&messages);
    setModalRunner(&runner);
}

} // namespace qs
