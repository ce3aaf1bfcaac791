#pragma once

#include "frame/ui/AppCoreForms.h"

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <memory>

class QTreeView;

namespace Ui {
class DrawersFrm;
}

namespace qs {

class MailNameSpace;
class TCabinet;
class THubDrawers;
class TProgressControl;

// Texts of the drawers window.
namespace DrawersFrmText {
inline const QString RemoveAll = QStringLiteral("Are you sure you want to remove all drawers?");
inline const QString RemoveAllCaption = QStringLiteral("Confirm Remove All");
inline const QString ContactColumn = QStringLiteral(" Outlook Contact \"File As\" Name");
inline const QString AdvancedHelp = QStringLiteral("cabinets-advanced-manage.htm");
inline const QString ContactsHelp = QStringLiteral("cabinets-outlook-manage.htm");
} // namespace DrawersFrmText

// "Manage Drawers": the drawers of one cabinet. An advanced cabinet's list
// is edited here; for a contact cabinet the list holds the contacts of its
// contact folder, filtered by category, and drawer folders are created for
// the chosen ones.
class TfrmDrawers : public TEscForm {
    Q_OBJECT
public:
    TfrmDrawers(QWidget* AOwner, MailNameSpace* ANamespace, const QString& ACabName);
    ~TfrmDrawers() override;

    // The first build of the list; runs once, on the first showing or
    // before a scripted run.
    void Prepare();
    void BuildDrawers(TCabinet* ACabinet, bool AForce);
    void RefreshDrawers();
    void UpdateUserInterface();
    void UpdateOutlookContacts(bool AForce);
    void UpdateOutlookCategories();
    void UpdateCheckedCategories();
    void FilterOutlookContacts();
    bool IsValidOutlookCategory(const QString& ACategories) const;
    void CreateDrawer();
    void SelectAll();
    void UnselectAll();
    void SelectDrawer(const QString& ADrawerName, bool CheckSub);

    THubDrawers* DrawersCore() const { return FDrawersCore.get(); }
    TCabinet* SelCab() const { return FSelCab; }
    const QStringList& CheckedList() const { return FCheckedList; }
    // Rows the filters leave visible.
    int VisibleCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isContactKind() const;
    bool folderExists(int ARow) const;
    void placeLocateBox(bool AContacts);
    bool locateKeyPress(QKeyEvent* AEvent);
    void locateChanged();
    void tbnRemoveClick();
    void tbnRemoveAllClick();

    std::unique_ptr<Ui::DrawersFrm> ui;
    bool FIsRemoving = false;
    std::unique_ptr<TProgressControl> fmeProgress;
    std::unique_ptr<THubDrawers> FDrawersCore;
    TCabinet* FSelCab = nullptr;
    bool FRanOnce = false;
    MailNameSpace* FNamespace = nullptr;
    QStringList FCheckedList;
    QAction* FFindInToolbar = nullptr;
    QPointer<QLineEdit> FLocate;
};

// Shows the drawers of the cabinet named ACabName with ADrawerName
// selected; true when it closed with OK. When a drawer change was saved the
// suite's other programs are told to refresh, once, after it closes.
bool ManageDrawersDialog(QWidget* AOwner, const QString& ACabName, const QString& ADrawerName,
                         MailNameSpace* ANamespace);

} // namespace qs
