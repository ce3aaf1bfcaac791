/*
 * Builds and runs the suite's message dialog. Every TSuiteMessage method goes through run, which
 * creates a TfrmSuiteMessages on the stack and may put No first. It then sets the text, so that
 * the dialog sizes itself, runs the dialog modally through modalRunner, and reads the check box
 * afterwards. The dialog holds the six button panels from its form and shows the one indexed by
 * TEnumBtnTypes. Each button ends the dialog with its modal result, and plain letter keys press
 * the matching button of the shown set.
 */
#include "frame/ui/SuiteMessages.h"

#include "ui_SuiteMessages.h"

#include "platform/MessageService.h"

#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>

namespace qs {

namespace {

// Heights in pixels that are added unscaled to the label's height; only the client width is scaled
// with ScaleByDpi.
const int kButtonPanelHeight = 50;
const int kShowAgainPanelHeight = 36;
const int kClientWidth = 394;
// The label's margins are 15 on the left, top and right and 10 below; SetCaptions subtracts top
// and bottom to get the bare text height.
const QMargins kMessageMargins(15, 15, 15, 10);

} // namespace

// With no owner, the dialog is parented to the suite's main window.
TfrmSuiteMessages::TfrmSuiteMessages(QWidget* AOwner, TEnumBtnTypes ABtnType, bool AShowAgain)
    : TEscForm(AOwner ? AOwner : suiteMainWindow()), ui(std::make_unique<Ui::SuiteMessages>()),
      FBtnType(ABtnType), FShowAgain(AShowAgain)
{
    ui->setupUi(this);
    QFont f(SuiteFontName, 9);
    f.setStyleStrategy(QFont::PreferAntialias);
    setFont(f);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The height 800 is only a starting value: SetCaptions fixes the real size and measures its
    // growth from the current height.
    resize(ScaleByDpi(kClientWidth), 800);

    // Maps each button of each set to its modal result; Yes, No and Cancel repeat under numbered
    // names because each panel holds its own buttons.
    const struct {
        QPushButton* button;
        int result;
    } results[] = {
        {ui->btnOK2, mrOk},          {ui->btnOK, mrOk},
        {ui->btnCancel, mrCancel},   {ui->btnYes, mrYes},
        {ui->btnNo, mrNo},           {ui->btnYes2, mrYes},
        {ui->btnNo2, mrNo},          {ui->btnCancel2, mrCancel},
        {ui->btnYes3, mrYes},        {ui->btnYesToAll, mrYesToAll},
        {ui->btnNo3, mrNo},          {ui->btnCancel3, mrCancel},
        {ui->btnYes4, mrYes},        {ui->btnNo4, mrNo},
        {ui->btnNoToAll, mrNoToAll}, {ui->btnCancel4, mrCancel},
    };
    for (const auto& r : results) {
        // The style's own minimum is wider than the suite's 75-pixel buttons.
        r.button->setFixedWidth(std::max(
            ScaleByDpi(75), r.button->fontMetrics().horizontalAdvance(r.button->text()) + 20));
        const int result = r.result;
        // result is copied into each lambda, so every button keeps its own value.
        connect(r.button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
    DisplayButtons();
}

TfrmSuiteMessages::~TfrmSuiteMessages() = default;

void TfrmSuiteMessages::DisplayButtons()
{
    // The panel order matches TEnumBtnTypes, so FBtnType indexes this array directly; btYesNo (2)
    // shows pnlYesNo.
    QFrame* const panels[] = {ui->pnlOK,          ui->pnlOKCancel,       ui->pnlYesNo,
                              ui->pnlYesNoCancel, ui->pnlAllYesNoCancel, ui->pnlYesAllNoCancel};
    for (QFrame* p : panels)
        p->setVisible(false);
    ui->pnlShowAgain->setVisible(false);
    // A dialog has one default button at a time, so it follows the shown set.
    QPushButton* const defaults[] = {ui->btnOK2, ui->btnCancel, ui->btnNo,
                                     ui->btnNo2, ui->btnNo3,    ui->btnNo4};
    // A value outside the enum shows no buttons and sets no default.
    if (FBtnType >= btOK && FBtnType <= btYesAllNoCancel) {
        QFrame* shown = panels[FBtnType];
        shown->setVisible(true);
        defaults[FBtnType]->setDefault(true);
        // The first button of the set holds the focus when the dialog opens.
        if (auto* first = shown->findChild<QPushButton*>())
            first->setFocus();
    }
    if (FShowAgain)
        ui->pnlShowAgain->setVisible(true);
}

void TfrmSuiteMessages::putNoFirst()
{
    // Only the two-button Yes/No set is changed; every other set keeps its tab order and focus.
    if (FBtnType != btYesNo)
        return;
    setTabOrder(ui->btnNo, ui->btnYes);
    ui->btnNo->setFocus();
}

bool TfrmSuiteMessages::showAgainTicked() const
{
    return ui->chkShowAgain->isChecked();
}

void TfrmSuiteMessages::SetCaptions(const QString& AMessage, const QString& ACaption)
{
    setWindowTitle(ACaption);
    QLabel* label = ui->lblMessage;
    label->setWordWrap(true);
    label->setContentsMargins(kMessageMargins);
    label->setText(AMessage);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The label is measured at the fixed client width, so its height depends on how the text wraps
    // there.
    const int width = ScaleByDpi(kClientWidth);
    // heightForWidth includes the label's margins.
    const int labelHeight = label->heightForWidth(width);
    const int textHeight = labelHeight - kMessageMargins.top() - kMessageMargins.bottom();
    // A label 60 pixels high gives 50 + 60 + 10 = 120, plus 36 more when the check box shows.
    int clientHeight = kButtonPanelHeight + labelHeight + 10;
    if (FShowAgain)
        clientHeight += kShowAgainPanelHeight;

    // A dialog that has already been placed moves up by half its growth, so it stays centred on
    // the same point.
    const int growth = clientHeight - height();
    setFixedSize(width, clientHeight);
    if (testAttribute(Qt::WA_Moved))
        move(x(), y() - growth / 2);

    // One line of text is centred; compare with the font's line height, not a
    // pixel count that only holds at 96 DPI.
    if (textHeight <= label->fontMetrics().lineSpacing())
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

// Y, N and C have buttons only in the sets that contain them; O works in the two OK sets; A means
// Yes to All only in btAllYesNoCancel. btYesAllNoCancel answers no letter.
QPushButton* TfrmSuiteMessages::buttonForLetter(int key) const
{
    switch (key) {
    case Qt::Key_Y:
        return FBtnType == btYesNo            ? ui->btnYes
               : FBtnType == btYesNoCancel    ? ui->btnYes2
               : FBtnType == btAllYesNoCancel ? ui->btnYes3
                                              : nullptr;
    case Qt::Key_N:
        return FBtnType == btYesNo            ? ui->btnNo
               : FBtnType == btYesNoCancel    ? ui->btnNo2
               : FBtnType == btAllYesNoCancel ? ui->btnNo3
                                              : nullptr;
    case Qt::Key_C:
        return FBtnType == btOKCancel         ? ui->btnCancel
               : FBtnType == btYesNoCancel    ? ui->btnCancel2
               : FBtnType == btAllYesNoCancel ? ui->btnCancel3
                                              : nullptr;
    case Qt::Key_O:
        return FBtnType == btOK ? ui->btnOK2 : FBtnType == btOKCancel ? ui->btnOK : nullptr;
    case Qt::Key_A:
        return FBtnType == btAllYesNoCancel ? ui->btnYesToAll : nullptr;
    default:
        return nullptr;
    }
}

bool TfrmSuiteMessages::previewKeyPress(QKeyEvent* event)
{
    // The base form handles its own keys first.
    if (TEscForm::previewKeyPress(event))
        return true;
    // Shortcuts with Ctrl, Alt or Meta pass on untouched.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event->key();
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return false; // Enter, Tab, arrows and Space keep working
    if (QPushButton* button = buttonForLetter(key))
        button->click();
    // Every plain letter is consumed, even when no button matches, so letters never reach other
    // widgets in the dialog.
    return true;
}

int TSuiteMessage::run(QWidget* AOwner, const QString& AMessage, const QString& ACaption,
                       TEnumBtnTypes ABtnType, bool showAgain, bool noFirst, bool* ticked)
{
    // The dialog lives on the stack, so the check box is read after the modal run and before the
    // dialog is destroyed.
    TfrmSuiteMessages dialog(AOwner, ABtnType, showAgain);
    if (noFirst)
        dialog.putNoFirst();
    dialog.SetCaptions(AMessage, ACaption);
    const int result = modalRunner().run(dialog);
    if (ticked)
        *ticked = dialog.showAgainTicked();
    return result;
}

int TSuiteMessage::Default(QWidget* AOwner, const QString& AMessage, const QString& ACaption,
                           TEnumBtnTypes ABtnType, bool ANoAsDefault)
{
    return run(AOwner, AMessage, ACaption, ABtnType, false, ANoAsDefault, nullptr);
}

int TSuiteMessage::ShowAgain(QWidget* AOwner, const QString& AMessage, const QString& ACaption,
                             bool& AShowAgain, TEnumBtnTypes ABtnType)
{
    bool ticked = false;
    const int result = run(AOwner, AMessage, ACaption, ABtnType, AShowAgain, false, &ticked);
    // Ticking the box means "do not show again", so the tick is inverted.
    AShowAgain = !ticked;
    return result;
}

int TSuiteMessage::Error(QWidget* AOwner, int AError, const QString& AMethod,
                         const QString& AMessage, TEnumBtnTypes ABtnType)
{
    // The code is shown without its sign (-5 shows as 5); widening to qint64 keeps llabs defined
    // even for the most negative int.
    const QString text =
        QObject::tr("Error %1 has occurred in method %2. %3")
            .arg(QString::number(std::llabs(qint64(AError))), AMethod, AMessage) +
        QStringLiteral("\n\n") +
        QObject::tr("If the problem persists, please contact support. Make sure to include the "
                    "error code and a brief description of what you did before the error "
                    "occurred.");
    return run(AOwner, text, QObject::tr("Error"), ABtnType, false, false, nullptr);
}

int TSuiteMessage::InvalidName(QWidget* AOwner, bool IsFolder)
{
    QString text = QObject::tr("You have entered an invalid name. A name cannot be \".\" or "
                               "\"..\" nor can it include any of the following characters:") +
                   QStringLiteral("\n\n") + QStringLiteral("\\ / : * ? \" < > \u00A6");
    // Folder names also list = as forbidden.
    if (IsFolder)
        text += QStringLiteral(" =");
    return run(AOwner, text, QObject::tr("Invalid Name"), btOK, false, false, nullptr);
}

int TSuiteMessage::NameRequired(QWidget* AOwner)
{
    return run(AOwner, QObject::tr("A name is required. You must enter a name."),
               QObject::tr("Name Required"), btOK, false, false, nullptr);
}

int TSuiteMessage::ItemExists(QWidget* AOwner, const QString& AItem)
{
    return run(AOwner,
               QObject::tr("An item with the name '%1' already exists. You must enter another "
                           "name.")
                   .arg(AItem),
               QObject::tr("Item Already Exists"), btOK, false, false, nullptr);
}

int TSuiteMessage::CouldNotCreateItem(QWidget* AOwner, const QString& AItem)
{
    return run(AOwner, QObject::tr("Could not create the item '%1'. Please try again.").arg(AItem),
               QObject::tr("Could Not Create Item"), btOK, false, false, nullptr);
}

TSuiteMessage& GetSuiteMessage()
{
    // Holds no state and no Qt objects, so a function-local static is safe.
    static TSuiteMessage instance;
    return instance;
}

} // namespace qs
