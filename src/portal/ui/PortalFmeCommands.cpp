// The portal frame: buttons and menu items that run the client's operations.
#include "portal/ui/PortalFme.h"

#include "ui_PortalFme.h"

#include "portal/ui/PortalAddFolderFrm.h"
#include "portal/ui/PortalAddMultiFrm.h"
#include "portal/ui/PortalSettingsFrm.h"

#include <QAction>
#include <QMenu>

namespace qs {

// Each command is wired so that its toolbar button and its named menu action share one lambda, and
// each lambda runs through RunOperation. A null button or a null action name leaves that side
// unconnected.
void TfmePortal::wireOperations()
{
    Ui::PortalFme& u = *m_ui;
    TRaRavadu* p = FPortal.get();
    // Every command is one operation: refused while another runs.
    const auto both = [this](QToolButton* button, const char* item, std::function<void()> op) {
        if (button)
            connect(button, &QToolButton::clicked, this, [this, op] { RunOperation(op); });
        if (item)
            connect(action(QLatin1String(item)), &QAction::triggered, this,
                    [this, op] { RunOperation(op); });
    };

    both(u.tbnFolder_Share, "pmiFolder_Share", [p] { p->AddFolderShare(); });
    both(u.tbnShare_Edit, "pmiShare_Edit", [p] { p->EditShare(); });
    both(u.tbnShare_Resend, "pmiShare_Resend", [p] { p->ResendShare(); });
    both(nullptr, "pmiFolder_Rename", [p] { p->RenamedSelectedFolder(); });
    both(nullptr, "pmiFolder_Delete", [p] { p->DeleteSelectedFolder(); });
    both(nullptr, "pmiFolder_OpenInPortal", [p] { p->OpenSelectedInPortal(false); });
    both(u.tbnFolder_Add, "pmiFolder_Add", [this] { AddFolder(); });
    both(nullptr, "pmiFile_Rename", [p] { p->RenamedSelectedFile(); });
    both(nullptr, "pmiFile_Delete", [p] { p->DeleteSelectedFiles(); });
    both(nullptr, "pmiFile_OpenInPortal", [p] { p->OpenSelectedInPortal(true); });
    both(u.tbnShare_Delete, "pmiShare_Delete", [p] { p->DeleteSelectedShares(); });
    both(u.tbnGuest_Add, "pmiGuest_Add", [p] { p->AddGuest(); });
    both(u.tbnGuest_Edit, "pmiGuest_Edit", [p] { p->EditGuest(); });
    both(u.tbnGuest_Delete, "pmiGuest_Delete", [p] { p->DeleteSelectedGuests(); });
    // The dialog starts with folders and shares off and the password on. It may change these
    // through its reference arguments, and guests are added only when it is accepted.
    both(nullptr, "pmiGuests_AddMultiple", [this, p] {
        TRecShares shares;
        bool doFolders = false;
        bool doShares = false;
        bool doPassword = true;
        if (AddMultipleGuestsDialog(this, shares, doFolders, doShares, doPassword))
            p->AddMultipleGuests(shares, doFolders, doShares, doPassword);
    });
    both(u.tbnUser_Add, "pmiUser_Add", [p] { p->AddUser(); });
    both(u.tbnUser_Edit, "pmiUser_Edit", [p] { p->EditUser(); });
    both(u.tbnUser_Delete, "pmiUser_Delete", [p] { p->DeleteSelectedUsers(); });
    both(u.tbnSettings, nullptr, [this] { SettingsClick(); });
    both(u.tbnUpload, nullptr, [p] { p->UploadFiles(); });
    both(u.tbnDownload, nullptr, [p] { p->DownloadFiles(); });
}

void TfmePortal::AddFolder()
{
    const QModelIndex selected = FPortal->selectedFolderNode();
    // Position starts as the selected folder's ParentID, or -1 with no selection, and the dialog
    // returns the chosen placement in it.
    int position = selected.isValid() ? FPortal->vstFolders()->record(selected).ParentID : -1;
    QString name;
    TRecShares shares;
    if (!AddFolderDialog(this, position, name, shares))
        return;
    QModelIndex parent;
    // A sibling goes under the selected folder's parent, and afpTop leaves the parent invalid,
    // which means the root. Any other choice nests under the selection; with nothing selected,
    // that is the root too.
    if (position == afpSibling && selected.isValid())
        parent = selected.parent();
    else if (position != afpTop)
        parent = selected;
    FPortal->NewFolder(parent, name, shares);
}

void TfmePortal::SettingsClick()
{
    // The settings are copied before the dialog so SettingsChanged can compare them afterwards.
    const TRecSettings before = FPortal->session().PortalSettings;
    if (PortalSettingsDialog(this, FPortal.get()))
        SettingsChanged(before);
}

} // namespace qs
