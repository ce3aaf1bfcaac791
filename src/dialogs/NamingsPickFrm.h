#pragma once

#include "data/naming/Namings.h"
#include "frame/ui/AppCoreForms.h"

#include <QDateTime>
#include <QString>

#include <memory>

class QListWidget;

namespace Ui {
class NamingsPickFrm;
}

namespace qs {

class TCustomList;
class TMyMRU;

// The picker's remembered state, for the life of the process.
extern bool ShowSkipConfirm;    // show "Skip Confirmation"
extern bool SkipConfirmChecked; // its state when last shown
extern int LastPickerTab;       // the tab shown when the picker last closed
extern int LastListIndex;       // the left row last chosen on "Custom Lists"
extern int LastDateIndex;       // the date row last chosen under "[Dates]"

namespace NamingsPickText {
inline const QString NamingOptionsRow = QStringLiteral("[Naming Options]");
inline const QString DatesRow = QStringLiteral("[Dates]");
inline const QString MostRecentRow = QStringLiteral("[Most Recent]");
inline const QString MRUFileName = QStringLiteral("MRUNamings.ini");
inline constexpr int MRULimit = 20;
} // namespace NamingsPickText

// Lets the user pick a name for an item: an evaluated naming option on the
// first tab, or a name composed from dates, recent names and custom lists
// on the second.
class TfrmNamingsPick : public TEscForm {
    Q_OBJECT
public:
    enum { tabNamingOptions = 0, tabCustomLists = 1 };

    TfrmNamingsPick(QWidget* AOwner, const QString& ANameNoExt, const QString& AExt,
                    const QString& ASourceDir, const QString& ATargetDir, const QString& ACabName,
                    const QString& ADrawer, TNamingContext AContext, bool AIsExample,
                    bool ABarCodeAndOCRZone);
    ~TfrmNamingsPick() override;

    // Refills both lists for the current tab (the same as a tab change).
    void Initialize();
    void FillLists();
    void UpdateItems();
    void EvaluateNamings();
    void EvaluateDates();
    void EvaluateMostRecent();
    void EvaluateCustomList();

    // Puts the item's name into the name box and takes the remembered
    // window size. Runs once, on the first showing or before a scripted run.
    void prepare();

    int TabIndex() const;
    // The naming of the selected right row; nullptr when none is selected
    // or the row is not a naming option.
    TNaming* SelectedNaming() const;
    QString NameText() const;
    bool SkipConfirm() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool previewKeyPress(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TLeftRow { lrNone, lrNamingOptions, lrDates, lrMostRecent, lrCustomList };

    void tcTabsChange();
    void lvItemsChange();
    void PickSelectedItem();
    void InsertIntoName();
    void IndexOfCaption(QListWidget* AList, const QString& AText);
    void tbnNewClick();
    void tbnEditClick();
    void btnOKClick();
    bool listKeyPress(QObject* AList, QKeyEvent* AEvent);

    TLeftRow selectedLeftRow() const;
    TCustomList* selectedCustomList() const;
    QDateTime evaluationDate() const;
    bool tabVisible(int ATab) const;

    std::unique_ptr<Ui::NamingsPickFrm> ui;
    QString FSourceDir;
    QString FTargetDir;
    QString FExt;
    QString FNameNoExt;
    QString FCabName;
    QString FDrawer;
    TNamingContext FContext;
    bool FIsExample;
    bool FBarCodeAndOCRZone;
    std::unique_ptr<TMyMRU> FMRU;
    bool FHasNameChanged = false;
    std::unique_ptr<TNaming> FNamingOpt;
    bool FPrepared = false;
    bool FFilling = false;
};

// Runs the picker; true on OK. On "Custom Lists" ANaming is nullptr and
// AText the composed name as typed. On "Naming Options" ANaming is the
// chosen naming (nullptr when none is selected) and, when there is one,
// AText its evaluated name.
bool PickNamingOption(QWidget* AOwner, const QString& ANameNoExt, const QString& AExt,
                      const QString& ASourceDir, const QString& ATargetDir, const QString& ACabName,
                      const QString& ADrawer, TNamingContext AContext, TNaming*& ANaming,
                      QString& AText, bool AIsExample, bool ABarCodeAndOCRZone);
// PickNamingOption without "Skip Confirmation".
bool ShowNamingPicker(QWidget* AOwner, const QString& ANameNoExt, const QString& AExt,
                      const QString& ASourceDir, const QString& ATargetDir, const QString& ACabName,
                      const QString& ADrawer, TNamingContext AContext, TNaming*& ANaming,
                      QString& AText, bool AIsExample, bool ABarCodeAndOCRZone);

} // namespace qs
