#pragma once

#include "frame/AppCore.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

class QKeyEvent;

namespace qs {

// Base of every program's main window.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

protected:
    // Moving to a screen of another DPI is only traced: windows are not
    // rescaled on the fly.
    bool event(QEvent* event) override;
};

// Base of every dialog: Esc cancels (result mrCancel) whichever control has
// the focus, and the dialog opens centred on its owner, inside the work area
// of the owner's screen, not topmost. A label whose link acts ("Clear") is
// one Tab stop, acts on Enter or Space and shows when it has the keyboard.
class TEscForm : public QDialog {
    Q_OBJECT
public:
    explicit TEscForm(QWidget* AOwner = nullptr);
    ~TEscForm() override;

    QWidget* owner() const { return m_owner; }
    // Centres the dialog on the window holding AOwner where it fits, and keeps
    // it whole inside the available area of that window's screen (cut to that
    // area when larger); nothing for a null owner.
    void CenterOnOwner(QWidget* AOwner);

    void setVisible(bool visible) override;
    // Closing by the title bar cancels too.
    void reject() override;

protected:
    // Sees every key press meant for the dialog or one of its controls before
    // the control does; returns true to consume the key.
    virtual bool previewKeyPress(QKeyEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepInsideOwnersScreen();

    QPointer<QWidget> m_owner;
};

// The program's main window, for dialogs opened without an owner.
QWidget* suiteMainWindow();

} // namespace qs
