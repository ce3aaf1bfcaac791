#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Ui {
class SuiteMessages;
}

namespace qs {

// The button sets of the suite's message dialog.
enum TEnumBtnTypes : int {
    btOK = 0,
    btOKCancel = 1,
    btYesNo = 2,
    btYesNoCancel = 3,
    btAllYesNoCancel = 4,
    btYesAllNoCancel = 5,
};

// The suite's own message dialog: six button sets, letter keys for the
// buttons, and an optional "Do not show this message again" box.
class TfrmSuiteMessages : public TEscForm {
    Q_OBJECT
public:
    TfrmSuiteMessages(QWidget* AOwner, TEnumBtnTypes ABtnType, bool AShowAgain);
    ~TfrmSuiteMessages() override;

    TEnumBtnTypes btnType() const { return FBtnType; }
    // Shows the panel of the button set and, when asked for, the check box.
    void DisplayButtons();
    // Caption and plain-text message; the dialog's height follows the text.
    void SetCaptions(const QString& AMessage, const QString& ACaption);
    // Puts No first in the tab order of a Yes/No dialog, so it has the focus.
    void putNoFirst();
    bool showAgainTicked() const;

protected:
    bool previewKeyPress(QKeyEvent* event) override;

private:
    QPushButton* buttonForLetter(int key) const;

    std::unique_ptr<Ui::SuiteMessages> ui;
    TEnumBtnTypes FBtnType;
    bool FShowAgain;
};

// One per process (GetSuiteMessage); every method shows the dialog modally
// and returns its modal result.
class TSuiteMessage {
public:
    int Default(QWidget* AOwner, const QString& AMessage, const QString& ACaption,
                TEnumBtnTypes ABtnType = btOK, bool ANoAsDefault = false);
    // The check box shows when AShowAgain is true on entry; afterwards
    // AShowAgain is false when it was ticked, true otherwise.
    int ShowAgain(QWidget* AOwner, const QString& AMessage, const QString& ACaption,
                  bool& AShowAgain, TEnumBtnTypes ABtnType = btOK);
    int Error(QWidget* AOwner, int AError, const QString& AMethod, const QString& AMessage,
              TEnumBtnTypes ABtnType = btOK);
    int InvalidName(QWidget* AOwner, bool IsFolder);
    int NameRequired(QWidget* AOwner);
    int ItemExists(QWidget* AOwner, const QString& AItem);
    int CouldNotCreateItem(QWidget* AOwner, const QString& AItem);

private:
    int run(QWidget* AOwner, const QString& AMessage, const QString& ACaption,
            TEnumBtnTypes ABtnType, bool showAgain, bool noFirst, bool* ticked);
};

TSuiteMessage& GetSuiteMessage();

} // namespace qs
