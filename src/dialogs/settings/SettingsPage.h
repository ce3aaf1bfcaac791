#pragma once

#include "data/settings/SettingsData.h"
#include "dialogs/settings/SuiteSettingsTypes.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;

namespace qs {

class TfrmSuiteSettings;

using TBoolRef = std::function<bool&()>;
using TIntRef = std::function<int&()>;
using TTextRef = std::function<QString&()>;

// A field of the common settings, read afresh on every use (the record may
// be reloaded while the window lives).
TBoolRef comBool(bool TCOMData::*AField);
TIntRef comInt(int TCOMData::*AField);
TTextRef comText(QString TCOMData::*AField);

// How one control shows one stored value.
enum class TBindKind {
    Check,         // check box = Boolean
    CheckInverted, // check box = not Boolean
    Row,           // combo box or radio row = the number, clamped to the rows
    RowPlusOne,    // the number is the row + 1
    MappedRow,     // each row stands for a number of Values; unknown numbers show row 0
    Number,        // spin box = the number (the box clamps)
    Text,          // line or plain-text box = the text
    TrimmedText,   // the same, saved trimmed
    ForceOnly,     // no value: only the force flag's red or disabled state
};

// One row of a page's binding table. Controls are objectNames below the
// page; a radio row lists its buttons in row order.
struct TSettingsBinding {
    TBindKind Kind = TBindKind::Check;
    QStringList Controls;
    TBoolRef Bool;
    TIntRef Int;
    TTextRef Text;
    QList<int> Values;
    // The group can force the value: the controls and Labels are drawn red
    // while an administrator edits a group, else disabled while it is forced.
    bool TCOMData::*Force = nullptr;
    QStringList Labels;
    // Left as stored while the (first) control is disabled.
    bool SaveOnlyEnabled = false;

    TSettingsBinding& forced(bool TCOMData::*AFlag, const QStringList& ALabels = {});
    TSettingsBinding& whileEnabled();

    static TSettingsBinding check(const QString& AControl, TBoolRef AField);
    static TSettingsBinding checkInverted(const QString& AControl, TBoolRef AField);
    static TSettingsBinding row(const QStringList& AControls, TIntRef AField);
    static TSettingsBinding rowPlusOne(const QString& AControl, TIntRef AField);
    static TSettingsBinding mappedRow(const QStringList& AControls, TIntRef AField,
                                      const QList<int>& AValues);
    static TSettingsBinding number(const QString& AControl, TIntRef AField);
    static TSettingsBinding text(const QString& AControl, TTextRef AField);
    static TSettingsBinding trimmedText(const QString& AControl, TTextRef AField);
    static TSettingsBinding forceOnly(const QStringList& AControls, bool TCOMData::*AFlag);
};
using TSettingsBindings = QList<TSettingsBinding>;

// Runs a binding table over the controls below APage. Loading also applies
// the force flags (AIsAdmin: red; otherwise disabled while forced).
void LoadBindings(QWidget& APage, const TSettingsBindings& ABindings, bool AIsAdmin);
void SaveBindings(QWidget& APage, const TSettingsBindings& ABindings);

// Draws the control's text (and a box's frame) red, or back to normal.
void SetRedControl(QWidget* AControl, bool ARed);

// Colours of the pages' "Enabled" / "Disabled" status labels.
inline const QColor StatusEnabledColor(0, 128, 0);
inline const QColor StatusDisabledColor(128, 0, 0);
// The label's text colour (as drawn, for copies and tests).
QColor LabelTextColor(const QLabel& ALabel);
void SetLabelTextColor(QLabel& ALabel, const QColor& AColor);

// One page of the settings window: its tab sheet, a table of plain
// bindings, and whatever the page does by hand on top of it. The window
// disables the whole sheet for a policy lock; what a policy hides inside a
// page (and every force flag) the page sets on each load, since the window
// is reused with other requests.
class TSettingsPage : public QWidget {
    Q_OBJECT
public:
    TSettingsPage(TfrmSuiteSettings& AForm, TSetsTabTypes ATabType);

    TSetsTabTypes TabType() const { return FTabType; }
    TfrmSuiteSettings& Form() const { return FForm; }
    const TSetsRec& Rec() const;
    bool IsAdmin() const { return Rec().IsAdmin; }

    // Placeholders of pages not built yet say so.
    virtual bool Built() const { return true; }
    // False for a page with nothing to store.
    virtual bool HasSave() const { return true; }

    // Bindings first, then the page's own steps.
    void Load();
    void Save();
    // Runs for a page the user entered, before anything is saved; may show
    // a message box. False keeps the window open.
    virtual bool Validate() { return true; }
    // The page became the shown one.
    virtual void Shown() {}
    // The page's "Enabled" / "Disabled" label that the agent page mirrors;
    // none for most pages.
    virtual QLabel* StatusLabel() const { return nullptr; }
    // The agent page copies the other pages' status labels.
    virtual void SyncLabels() {}

protected:
    virtual void LoadPage() {}
    virtual void SavePage() {}
    // A child filling the page, for a form class to set up its controls on.
    QWidget* NewPanel();
    // After a Browse: OK becomes the default button and takes the focus.
    void FocusOK();

    // Writes "Enabled" (green) or "Disabled" (maroon) and lets the agent
    // page follow.
    void SetLabel(QLabel* ALabel, bool AEnabled);

    TSettingsBindings FBindings;

private:
    TfrmSuiteSettings& FForm;
    TSetsTabTypes FTabType;
};

// Builds the page class of ATabType; a placeholder for pages not built yet.
TSettingsPage* CreateSettingsPage(TfrmSuiteSettings& AForm, TSetsTabTypes ATabType);

} // namespace qs
