/*
 * Binds the settings window's controls to fields of the common settings through a table of
 * TSettingsBinding rows, and gives every page one load and save sequence. The factory functions
 * build one row of a given kind with one field accessor, and forced() or whileEnabled() can be
 * chained onto it. LoadBindings copies each field into its controls and then applies the row's
 * force flag; SaveBindings copies the controls back into the fields. Controls are found by
 * objectName below the page on every run. TSettingsPage::Load and Save run the table before the
 * page's own LoadPage or SavePage, so the hand-written steps find the bound values already in
 * place.
 */
#include "dialogs/settings/SettingsPage.h"

#include "data/settings/Settings.h"
#include "dialogs/settings/SuiteSettingsFrm.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qs {

TBoolRef comBool(bool TCOMData::*AField)
{
    // The lambda captures only the member pointer and calls GetCOMData() on each use, so it
    // reaches whatever record is current then, not the one that existed when the table was built.
    return [AField]() -> bool& { return GetCOMData().*AField; };
}

TIntRef comInt(int TCOMData::*AField)
{
    return [AField]() -> int& { return GetCOMData().*AField; };
}

TTextRef comText(QString TCOMData::*AField)
{
    return [AField]() -> QString& { return GetCOMData().*AField; };
}

TSettingsBinding& TSettingsBinding::forced(bool TCOMData::*AFlag, const QStringList& ALabels)
{
    // Returns *this so the call can be chained straight after a factory, such as
    // check(...).forced(flag, labels).
    Force = AFlag;
    Labels = ALabels;
    return *this;
}

TSettingsBinding& TSettingsBinding::whileEnabled()
{
    // SaveBindings then skips this row while the row's first control is disabled, and the stored
    // value stays as it was.
    SaveOnlyEnabled = true;
    return *this;
}

namespace {

// Sets only the kind and the control names and leaves all three accessors empty; forceOnly rows
// use nothing more than this.
TSettingsBinding make(TBindKind AKind, const QStringList& AControls)
{
    TSettingsBinding b;
    b.Kind = AKind;
    b.Controls = AControls;
    return b;
}

// A binding of one kind to the field it reads and writes.
TSettingsBinding make(TBindKind AKind, const QStringList& AControls, TBoolRef AField)
{
    TSettingsBinding b = make(AKind, AControls);
    b.Bool = std::move(AField);
    return b;
}

TSettingsBinding make(TBindKind AKind, const QStringList& AControls, TIntRef AField)
{
    TSettingsBinding b = make(AKind, AControls);
    b.Int = std::move(AField);
    return b;
}

TSettingsBinding make(TBindKind AKind, const QStringList& AControls, TTextRef AField)
{
    TSettingsBinding b = make(AKind, AControls);
    b.Text = std::move(AField);
    return b;
}

QWidget* control(QWidget& APage, const QString& AName)
{
    // findChild searches every descendant, not just direct children; the assert stops debug builds
    // on a name in a table that matches no control.
    QWidget* w = APage.findChild<QWidget*>(AName);
    Q_ASSERT_X(w, "settings binding", qPrintable(AName));
    return w;
}

// The row shown by a combo box or a radio row; -1 when none.
int currentRow(QWidget& APage, const QStringList& AControls)
{
    // A single name that is a combo box gives its index; otherwise each name is a button in row
    // order, and the first checked one gives the row. For example, with {rb0, rb1, rb2} and rb1
    // checked the row is 1; with none checked it is -1.
    if (AControls.size() == 1) {
        if (auto* combo = qobject_cast<QComboBox*>(control(APage, AControls[0])))
            return combo->currentIndex();
    }
    for (int i = 0; i < AControls.size(); ++i) {
        if (auto* button = qobject_cast<QAbstractButton*>(control(APage, AControls[i]));
            button && button->isChecked())
            return i;
    }
    return -1;
}

int rowCount(QWidget& APage, const QStringList& AControls)
{
    // Mirrors currentRow: the item count of a lone combo box, otherwise one row per listed button.
    if (AControls.size() == 1) {
        if (auto* combo = qobject_cast<QComboBox*>(control(APage, AControls[0])))
            return combo->count();
    }
    return int(AControls.size());
}

void setRow(QWidget& APage, const QStringList& AControls, int AValue)
{
    // An empty combo box leaves the control untouched; otherwise the value is clamped into the
    // rows. For example, 7 with three radio buttons checks the third, and -1 checks the first.
    const int count = rowCount(APage, AControls);
    if (count == 0)
        return;
    const int row = std::clamp(AValue, 0, count - 1);
    if (AControls.size() == 1) {
        if (auto* combo = qobject_cast<QComboBox*>(control(APage, AControls[0]))) {
            combo->setCurrentIndex(row);
            return;
        }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control(APage, AControls[row])))
        button->setChecked(true);
}

QString textOf(QWidget* AControl)
{
    // Any other widget type reads as an empty string, so a Text binding on such a control would
    // store "".
    if (auto* edit = qobject_cast<QLineEdit*>(AControl))
        return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl))
        return memo->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(AControl))
        return combo->currentText();
    return {};
}

void setTextOf(QWidget* AControl, const QString& AText)
{
    if (auto* edit = qobject_cast<QLineEdit*>(AControl))
        edit->setText(AText);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(AControl))
        memo->setPlainText(AText);
    else if (auto* combo = qobject_cast<QComboBox*>(AControl))
        combo->setEditText(AText);
}

// Reads the flag afresh on each load and treats the row's controls and its extra labels alike. An
// administrator always gets red, enabled controls whatever the flag says. Anyone else gets normal
// colours, with the controls disabled only while the flag is set.
void applyForce(QWidget& APage, const TSettingsBinding& ABinding, bool AIsAdmin)
{
    if (!ABinding.Force)
        return;
    const bool forced = GetCOMData().*ABinding.Force;
    for (const QStringList* names : {&ABinding.Controls, &ABinding.Labels}) {
        for (const QString& name : *names) {
            QWidget* w = control(APage, name);
            SetRedControl(w, AIsAdmin);
            w->setEnabled(AIsAdmin || !forced);
        }
    }
}

} // namespace

TSettingsBinding TSettingsBinding::check(const QString& AControl, TBoolRef AField)
{
    return make(TBindKind::Check, {AControl}, std::move(AField));
}

TSettingsBinding TSettingsBinding::checkInverted(const QString& AControl, TBoolRef AField)
{
    return make(TBindKind::CheckInverted, {AControl}, std::move(AField));
}

TSettingsBinding TSettingsBinding::row(const QStringList& AControls, TIntRef AField)
{
    return make(TBindKind::Row, AControls, std::move(AField));
}

// Takes a single control whose row is one less than the stored number.
TSettingsBinding TSettingsBinding::rowPlusOne(const QString& AControl, TIntRef AField)
{
    return make(TBindKind::RowPlusOne, {AControl}, std::move(AField));
}

// AValues[i] is the number that row i stands for, so the rows need not follow the numbers' order.
TSettingsBinding TSettingsBinding::mappedRow(const QStringList& AControls, TIntRef AField,
                                             const QList<int>& AValues)
{
    TSettingsBinding b = make(TBindKind::MappedRow, AControls, std::move(AField));
    b.Values = AValues;
    return b;
}

TSettingsBinding TSettingsBinding::number(const QString& AControl, TIntRef AField)
{
    return make(TBindKind::Number, {AControl}, std::move(AField));
}

TSettingsBinding TSettingsBinding::text(const QString& AControl, TTextRef AField)
{
    return make(TBindKind::Text, {AControl}, std::move(AField));
}

TSettingsBinding TSettingsBinding::trimmedText(const QString& AControl, TTextRef AField)
{
    return make(TBindKind::TrimmedText, {AControl}, std::move(AField));
}

// Carries no value accessor, so only applyForce acts on this row.
TSettingsBinding TSettingsBinding::forceOnly(const QStringList& AControls, bool TCOMData::*AFlag)
{
    TSettingsBinding b = make(TBindKind::ForceOnly, AControls);
    b.Force = AFlag;
    return b;
}

// value(0) yields an empty name for a row without controls. For a check box the box shows field !=
// inverted, so an inverted row with a true field is unchecked. For RowPlusOne a stored 1 shows row
// 0, and a stored 0 (giving -1) is clamped to row 0. For MappedRow indexOf gives -1 for a number
// not in Values, which becomes row 0. The force flag is applied after the value for every kind.
void LoadBindings(QWidget& APage, const TSettingsBindings& ABindings, bool AIsAdmin)
{
    for (const TSettingsBinding& b : ABindings) {
        QWidget* first = control(APage, b.Controls.value(0));
        switch (b.Kind) {
        case TBindKind::Check:
        case TBindKind::CheckInverted:
            if (auto* box = qobject_cast<QAbstractButton*>(first))
                box->setChecked(b.Bool() != (b.Kind == TBindKind::CheckInverted));
            break;
        case TBindKind::Row:
            setRow(APage, b.Controls, b.Int());
            break;
        case TBindKind::RowPlusOne:
            setRow(APage, b.Controls, b.Int() - 1);
            break;
        case TBindKind::MappedRow:
            setRow(APage, b.Controls, std::max(0, int(b.Values.indexOf(b.Int()))));
            break;
        case TBindKind::Number:
            if (auto* spin = qobject_cast<QSpinBox*>(first))
                spin->setValue(b.Int());
            break;
        case TBindKind::Text:
        case TBindKind::TrimmedText:
            setTextOf(first, b.Text());
            break;
        case TBindKind::ForceOnly:
            break;
        }
        applyForce(APage, b, AIsAdmin);
    }
}

void SaveBindings(QWidget& APage, const TSettingsBindings& ABindings)
{
    for (const TSettingsBinding& b : ABindings) {
        QWidget* first = control(APage, b.Controls.value(0));
        if (b.SaveOnlyEnabled && !first->isEnabled())
            continue;
        // Only the row kinds read a row; -1 (nothing selected) leaves the stored number unchanged
        // in each row case below.
        const int row = b.Kind == TBindKind::Row || b.Kind == TBindKind::RowPlusOne ||
                                b.Kind == TBindKind::MappedRow
                            ? currentRow(APage, b.Controls)
                            : -1;
        switch (b.Kind) {
        case TBindKind::Check:
        case TBindKind::CheckInverted:
            if (auto* box = qobject_cast<QAbstractButton*>(first))
                b.Bool() = box->isChecked() != (b.Kind == TBindKind::CheckInverted);
            break;
        case TBindKind::Row:
            if (row >= 0)
                b.Int() = row;
            break;
        case TBindKind::RowPlusOne:
            if (row >= 0)
                b.Int() = row + 1;
            break;
        case TBindKind::MappedRow:
            // A combo box with more rows than Values also keeps the stored number for the extra
            // rows.
            if (row >= 0 && row < b.Values.size())
                b.Int() = b.Values[row];
            break;
        case TBindKind::Number:
            if (auto* spin = qobject_cast<QSpinBox*>(first))
                b.Int() = spin->value();
            break;
        case TBindKind::Text:
            b.Text() = textOf(first);
            break;
        case TBindKind::TrimmedText:
            b.Text() = textOf(first).trimmed();
            break;
        case TBindKind::ForceOnly:
            break;
        }
    }
}

// Returns early when the "forcedRed" property already matches, so repeated loads do not rebuild
// the palette. Turning red off copies the three text roles back from the parent's palette, or from
// a default QPalette when the control has no parent.
void SetRedControl(QWidget* AControl, bool ARed)
{
    if (!AControl)
        return;
    // A property keeps the red state visible to tests and to style sheets.
    if (AControl->property("forcedRed").toBool() == ARed)
        return;
    AControl->setProperty("forcedRed", ARed);
    QPalette pal = AControl->palette();
    const QPalette normal =
        AControl->parentWidget() ? AControl->parentWidget()->palette() : QPalette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(role, ARed ? QColor(Qt::red) : normal.color(role));
    AControl->setPalette(pal);
}

QColor LabelTextColor(const QLabel& ALabel)
{
    return ALabel.palette().color(QPalette::WindowText);
}

void SetLabelTextColor(QLabel& ALabel, const QColor& AColor)
{
    QPalette pal = ALabel.palette();
    pal.setColor(QPalette::WindowText, AColor);
    ALabel.setPalette(pal);
}

// A null label is allowed; only the agent sync then runs. The agent page re-copies the status
// labels unless it is this page itself, which keeps the agent from calling back into itself.
void TSettingsPage::SetLabel(QLabel* ALabel, bool AEnabled)
{
    if (ALabel) {
        ALabel->setText(AEnabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
        SetLabelTextColor(*ALabel, AEnabled ? StatusEnabledColor : StatusDisabledColor);
    }
    if (TSettingsPage* agent = FForm.Page(sttVellAgent); agent && agent != this)
        agent->SyncLabels();
}

// Parenting to the form's page parent lets Qt delete the page together with the form.
TSettingsPage::TSettingsPage(TfrmSuiteSettings& AForm, TSetsTabTypes ATabType)
    : QWidget(AForm.PageParent()), FForm(AForm), FTabType(ATabType)
{
}

const TSetsRec& TSettingsPage::Rec() const
{
    return FForm.Rec();
}

// The layout is installed on the page itself with no margins, so the single panel fills the whole
// page; the page's form class is then set up on that panel.
QWidget* TSettingsPage::NewPanel()
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

void TSettingsPage::FocusOK()
{
    // Does nothing when the form has no button named btnOK.
    if (auto* ok = FForm.findChild<QPushButton*>(QStringLiteral("btnOK"))) {
        ok->setDefault(true);
        ok->setFocus();
    }
}

void TSettingsPage::Load()
{
    // The table runs first, with force states applied, so LoadPage can adjust on top of the bound
    // values.
    LoadBindings(*this, FBindings, IsAdmin());
    LoadPage();
}

void TSettingsPage::Save()
{
    // Bound fields are stored before SavePage, so a page's own step can see or overwrite them.
    SaveBindings(*this, FBindings);
    SavePage();
}

} // namespace qs
