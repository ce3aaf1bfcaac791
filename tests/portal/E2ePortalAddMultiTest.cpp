// Guests imported through the bulk-guest dialog reach the emulator as
// guests with one top-level folder each.
#include "support/PortalClientFixture.h"

#include "portal/ui/PortalAddMultiFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>

#include <map>

namespace qs {
namespace {

class E2ePortalAddMulti : public test::PortalClientFixture {
protected:
    // Unlike a bare start, this signs in and loads the guests first; the requests() call then
    // empties the request log.
    void SetUp() override
    {
        start(test::PortalEmulator::demoSeed());
        client->LoadGuests(true);
        requests();
    }
};

TEST_F(E2ePortalAddMulti, ImportedCsvCreatesGuestsAndFolders)
{
    constexpr int kGuests = 50;
    QByteArray csv = "Name;Mail,E-mail,Folder,Upload\r\n";
    for (int i = 1; i <= kGuests; ++i)
        csv += QStringLiteral("\"Guest, %1\",guest%1@bulk.example,Client %1,%2\r\n")
                   .arg(i)
                   .arg(i % 2 ? QStringLiteral("T") : QStringLiteral("no"))
                   .toUtf8();
    const QString file = test::writeFile(QStringLiteral("guests.csv"), csv);

    // The file dialog's handler is registered inside the outer handler so that it is waiting
    // before btnImport opens that dialog.
    test::dialogs().expect(QStringLiteral("frmPortalAddMulti"), [&file](QDialog& dlg) {
        test::dialogs().expect(QStringLiteral("dlgImportFile"), [&file](QDialog& files) {
            static_cast<QFileDialog&>(files).selectFile(file);
            return int(QDialog::Accepted);
        });
        dlg.findChild<QPushButton*>(QStringLiteral("btnImport"))->click();
        const char* lists[] = {"cmbName", "cmbEmail", "cmbFolder", "cmbUpload"};
        // The combo called lists[i] gets index fields[i]. The checks below show that this maps
        // name, e-mail, folder and upload to the file's four columns in that order.
        const int fields[] = {1, 2, 3, 4};
        for (int i = 0; i < 4; ++i)
            dlg.findChild<QComboBox*>(QString::fromLatin1(lists[i]))->setCurrentIndex(fields[i]);
        dlg.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
        dlg.findChild<QCheckBox*>(QStringLiteral("cbxFolders"))->setChecked(true);
        // Registered before btnOK is clicked because the confirmation box opens during that click.
        // Its text counts all 50 guests.
        test::messages().expect(QStringLiteral("This action will add 50 new Guests"), IDYES,
                                QStringLiteral("Confirm Add Guests"));
        dlg.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        // Returns whatever result the OK click left on the dialog, so a failed OK makes the
        // assertion below fail.
        return dlg.result();
    });
    TRecShares rows;
    bool folders = false, shares = false, passwords = false;
    ASSERT_TRUE(AddMultipleGuestsDialog(nullptr, rows, folders, shares, passwords));
    ASSERT_EQ(rows.size(), kGuests);
    EXPECT_TRUE(folders && shares && passwords);
    for (int i = 1; i <= kGuests; ++i) {
        const TRecShare& row = rows[i - 1];
        EXPECT_EQ(row.GuestName, QStringLiteral("Guest, %1").arg(i));
        EXPECT_EQ(row.FolderName, QStringLiteral("Client %1").arg(i));
        // Uploads holds for odd rows (the T value) and not for even rows (the no value).
        EXPECT_EQ(row.Uploads, i % 2 == 1) << i;
        EXPECT_TRUE(row.Password.isEmpty());
    }

    const json before = emu->state();
    client->AddMultipleGuests(rows, folders, shares, passwords);
    const json after = emu->state();

    // Each imported guest adds one guest, one folder and one share to the emulator, so every count
    // grows by exactly 50.
    EXPECT_EQ(after["guests"].size(), before["guests"].size() + kGuests);
    EXPECT_EQ(after["files"].size(), before["files"].size() + kGuests);
    // Each guest's folder is shared with that guest.
    EXPECT_EQ(after["shares"].size(), before["shares"].size() + kGuests);

    // Keyed by friendlyName, so a duplicate name keeps only its last entry.
    std::map<std::string, json> folderByName;
    for (const json& f : after["files"])
        folderByName[f["friendlyName"].get<std::string>()] = f;
    for (int i = 1; i <= kGuests; ++i) {
        const std::string folder = "Client " + std::to_string(i);
        ASSERT_TRUE(folderByName.count(folder)) << folder;
        EXPECT_EQ(folderByName[folder]["parentId"], 0) << "top level: " << folder;
    }
    bool named = false;
    // Guest 7's e-mail and quoted name must sit on one record, which proves that a column's values
    // stayed with their own row.
    for (const json& g : after["guests"])
        named = named || (g["email"] == "guest7@bulk.example" && g["name"] == "Guest, 7");
    EXPECT_TRUE(named);
}

} // namespace
} // namespace qs
