// The cabinet editor: refusals in order, what adding and editing store, the
// page and control rules by kind and mode, the default location, and the
// index buttons and the location change of an indexed cabinet.
#include "DialogsFixture.h"

#include "data/cabinets/Cabinets.h"
#include "data/core/DataCore.h"
#include "data/settings/Settings.h"
#include "dialogs/CabinetsAddFrm.h"
#include "dialogs/SaveOutcomeBox.h"
#include "frame/AppCore.h"
#include "frame/IniFileEx.h"
#include "frame/MyFile.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/Clock.h"
#include "platform/FolderLock.h"
#include "support/FakeComponents.h"
#include "support/FakeMailClient.h"
#include "support/FakeShell.h"
#include "support/NamesLockHold.h"
#include "support/OtherUser.h"
#include "support/ReadOnlyFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qs {
namespace {

using test::tempPath;
using test::writeFile;

// Reports Outlook and its add-in as installed while outlook is true, and every other component as
// absent; tests clear outlook to take the Outlook kind out of the dialog.
class OutlookComponents : public test::FakeComponents {
public:
    bool isInstalled(Component c) override
    {
        return outlook && (c == Component::Outlook || c == Component::OutlookAddin);
    }
    bool outlook = true;
};

// Each test starts with exactly one cabinet, Docs, a standard cabinet under the temp cabinet root,
// plus two saved contact folders and DtSearch on.
class CabinetsAddFrm : public test::DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        TDataCore& core = GetDataModel().DataCore();
        // The detector is a fixture member; TearDown removes it from the data core before the
        // fixture is destroyed.
        core.SetComponentDetector(&components);
        core.SetSharedDir(tempPath(QStringLiteral("shared")));
        TCOMData& com = GetCOMData();
        com.CabRootPath = tempPath(QStringLiteral("cabs"));
        com.IndexRootPath = tempPath(QStringLiteral("indexes"));
        // With DtSearch on, the index page shows unless a policy denies indexing.
        com.DtSearch = true;
        TCabinets& c = cabs();
        // Two contact folders in store S1 with entry IDs E1 and E2; the dialog lists them as
        // "Clients - Mailbox" at index 0 and "Vendors - Mailbox" at index 1.
        c.ContactFolders = {{QStringLiteral("Clients"), QStringLiteral("Mailbox"), 0,
                             QStringLiteral("E1"), QStringLiteral("S1")},
                            {QStringLiteral("Vendors"), QStringLiteral("Mailbox"), 0,
                             QStringLiteral("E2"), QStringLiteral("S1")}};
        // Written to the cabinet root, where the dialog reads the contact-folder list.
        c.SaveContactFolders();
        docs = c.AddCabinet(QStringLiteral("Docs"), tempPath(QStringLiteral("cabs/Docs")),
                            ctStandard, false);
        // Clears picked-folder answers and recorded browse titles left by an earlier test.
        test::shell().reset();
    }
    void TearDown() override
    {
        // Unset first, so the data core holds no pointer to components once the fixture is gone.
        GetDataModel().DataCore().SetComponentDetector(nullptr);
        DialogsFixture::TearDown();
    }

    static TCabinets& cabs() { return GetCabinets(); }

    // A missing widget records a failure that names it, but null is still returned to the caller.
    template <typename T> static T* w(QDialog& d, const char* name)
    {
        T* found = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QLineEdit* edit(QDialog& d, const char* name) { return w<QLineEdit>(d, name); }
    static QComboBox* combo(QDialog& d, const char* name) { return w<QComboBox>(d, name); }
    static QCheckBox* check(QDialog& d, const char* name) { return w<QCheckBox>(d, name); }
    static QRadioButton* radio(QDialog& d, const char* name) { return w<QRadioButton>(d, name); }
    static QPushButton* button(QDialog& d, const char* name) { return w<QPushButton>(d, name); }
    // A page counts as shown when its tab in pcMain is visible.
    static bool pageShown(QDialog& d, const char* page)
    {
        auto* tabs = w<QTabWidget>(d, "pcMain");
        return tabs->isTabVisible(tabs->indexOf(w<QWidget>(d, page)));
    }
    // Not hidden by the dialog itself (the dialog is not shown in most tests).
    static bool shown(QDialog& d, const char* name) { return !w<QWidget>(d, name)->isHidden(); }

    // A dialog prepared as on its first showing.
    static std::unique_ptr<TfrmCabinetsAdd> open(TEnumCabAdminTypes AMode,
                                                 const QString& AName = {},
                                                 const QString& APath = {}, int AFolder = -1)
    {
        // PrepareForm fills the controls as a first showing would, without showing the window or
        // running a modal loop.
        auto d = std::make_unique<TfrmCabinetsAdd>(nullptr, false, AMode, AName, APath, AFolder);
        d->PrepareForm();
        return d;
    }

    // An index for the cabinet: its folder with a log file.
    static QString makeIndex(TCabinet* ACab)
    {
        // Makes the folder and an empty log file; the expectation on HasIndex confirms that this
        // is enough for the cabinet to report an index.
        QDir().mkpath(ACab->IndexPath());
        QFile log(ACab->IndexLogFilePath());
        EXPECT_TRUE(log.open(QIODevice::WriteOnly));
        log.close();
        EXPECT_TRUE(ACab->HasIndex());
        return ACab->IndexPath();
    }

    // Installed into the data core by SetUp; tests set outlook to false to hide the Outlook kind.
    OutlookComponents components;
    // Tests that reload the cabinets take this again from the list.
    TCabinet* docs = nullptr;
};

TEST_F(CabinetsAddFrm, AddRefusesInOrderAndKeepsWhatWasTyped)
{
    // A plain file named afile, so no folder can be made anywhere beneath it.
    writeFile(QStringLiteral("afile"), "x");
    const QString newPath = tempPath(QStringLiteral("cabs")) + QStringLiteral("/New");
    // A path beneath that plain file, so creating it fails.
    const QString blocked = test::tempRoot() + QStringLiteral("/afile/New");
    // Each row mends the fault before it, so a later check shows only once
    // every earlier one passes.
    struct Case {
        QString name, path;
        int type;
        QString altPath;
        QString text, caption;
        bool suiteBox;
    };
    const QString missingAlt = test::tempRoot() + QStringLiteral("/nowhere");
    // The rows in order: a blank name; "docs", which clashes with Docs whatever the case; a name
    // with a colon and "..", which get the suite box; an empty path, a bare "Docs" and a ::{ }
    // path, all refused as path required; the blocked path as an Outlook cabinet with no contact
    // folder; the same path as a standard cabinet, which cannot be created; and a path that can be
    // made, refused for its missing alternate location.
    const QList<Case> cases = {
        {"   ", "Docs", 2, missingAlt, CabinetsAddText::NameRequired,
         CabinetsAddText::NameRequiredCaption, false},
        {"docs", "Docs", 2, missingAlt,
         "The Cabinet Name docs already exists. Please enter another name.",
         CabinetsAddText::NameExistsCaption, false},
        {"Tax: 2024", "Docs", 2, missingAlt, "", "Invalid Name", true},
        {"..", "Docs", 2, missingAlt, "", "Invalid Name", true},
        {"New", "", 2, missingAlt, CabinetsAddText::PathRequired,
         CabinetsAddText::PathRequiredCaption, false},
        {"New", "Docs", 2, missingAlt, CabinetsAddText::PathRequired,
         CabinetsAddText::PathRequiredCaption, false},
        {"New", "::{20D04FE0}", 2, missingAlt, CabinetsAddText::PathRequired,
         CabinetsAddText::PathRequiredCaption, false},
        {"New", blocked, 2, missingAlt, CabinetsAddText::ContactFolderRequired,
         CabinetsAddText::ContactFolderRequiredCaption, false},
        {"New", blocked, 0, missingAlt, CabinetsAddText::CouldNotCreate + blocked,
         CabinetsAddText::CouldNotCreateCaption, false},
        {"New", newPath, 0, missingAlt, CabinetsAddText::AltPathMissing,
         CabinetsAddText::AltPathMissingCaption, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " | " + c.path.toStdString());
        auto d = open(caCabAdd);
        edit(*d, "edtName")->setText(c.name);
        edit(*d, "edtPath")->setText(c.path);
        combo(*d, "cbType")->setCurrentIndex(c.type);
        // -1 clears the contact-folder choice, so the Outlook row reaches the contact-folder
        // check.
        combo(*d, "cbContactFolder")->setCurrentIndex(-1);
        // Only type 0 keeps the alternate field enabled, as PagesAndControlsFollowTheKind shows.
        if (c.type == 0)
            edit(*d, "edtAltPath")->setText(c.altPath);
        if (c.suiteBox) {
            // The suite's invalid-name box, with "=" listed too.
            test::dialogs().expect(QStringLiteral("frmSuiteMessages"), [&c](QDialog& box) {
                EXPECT_EQ(box.windowTitle(), c.caption);
                EXPECT_TRUE(box.findChild<QLabel*>(QStringLiteral("lblMessage"))
                                ->text()
                                .endsWith(QStringLiteral("\u00A6 =")));
                return int(QDialog::Accepted);
            });
        } else {
            test::messages().expect(c.text, IDOK, c.caption);
        }
        button(*d, "btnOK")->click();
        test::messages().verifyAndReset();
        test::dialogs().verifyAndReset();
        // A result of 0 means OK neither accepted nor rejected the dialog.
        EXPECT_EQ(d->result(), 0) << "the dialog stays open";
        // Only Docs is listed: no refusal added a cabinet.
        EXPECT_EQ(cabs().Count(), 1);
        EXPECT_EQ(edit(*d, "edtName")->text(), c.name);
        EXPECT_EQ(edit(*d, "edtPath")->text(), c.path);
    }
    // The last row is refused only after newPath was created, so the folder exists though no
    // cabinet was stored.
    EXPECT_TRUE(QFileInfo(newPath).isDir())
        << "the location is made before the alternate one is checked";
}

// Another user planted "cabs/Net" in the cabinet root, which everyone may
// write, as a link to a folder of this user's. Neither adding a cabinet
// there nor moving one there goes through: the location box, the dialog
// stays open, and nothing is written where the link leads.
TEST_F(CabinetsAddFrm, ALocationThroughAnotherUsersLinkIsRefused)
{
    const QString root = tempPath(QStringLiteral("cabs"));
    const QString net = root + QStringLiteral("/Net");
    const QString mine = tempPath(QStringLiteral("user/private"));
    // The root becomes writable by everyone, and is made reachable for the other user, so that
    // user can create the link inside it.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0777), 0);
    test::letOtherUserReach(root);
    const QByteArray target = QFile::encodeName(mine);
    const QByteArray link = QFile::encodeName(net);
    // The lambda's result becomes the exit code: 0 means the link was made, pointing at this
    // user's private folder.
    ASSERT_EQ(test::runAsOtherUser(
                  [&] { return ::symlink(target.constData(), link.constData()) == 0 ? 0 : 1; }),
              0);
    // Adding a cabinet at the link and moving Docs to it must both be refused.
    for (const TEnumCabAdminTypes mode : {caCabAdd, caEdit}) {
        SCOPED_TRACE(mode == caCabAdd ? "add" : "edit");
        auto d = mode == caCabAdd ? open(caCabAdd) : open(caEdit, QStringLiteral("Docs"));
        edit(*d, "edtName")->setText(QStringLiteral("Net"));
        edit(*d, "edtPath")->setText(net);
        // Index 1 shows cabinet files; a save then puts the cabinet-files entry in the folder, as
        // the FIFO test below relies on, so an empty target proves nothing passed through the
        // link.
        combo(*d, "cbShowCabFiles")->setCurrentIndex(1);
        test::messages().expect(CabinetsAddText::CouldNotCreate + net, IDOK,
                                CabinetsAddText::CouldNotCreateCaption);
        button(*d, "btnOK")->click();
        test::messages().verifyAndReset();
        EXPECT_EQ(d->result(), 0) << "the dialog stays open";
        EXPECT_EQ(cabs().Count(), 1);
        // The refused edit leaves Docs at its old folder.
        EXPECT_EQ(docs->Path(), tempPath(QStringLiteral("cabs/Docs")));
        // Hidden entries are listed too, so no file of any kind landed through the link.
        EXPECT_EQ(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// Another user swaps the cabinet-files link in the cabinet folder, which
// everyone may write, with a FIFO, again and again. Saving the cabinet from
// OK never waits on the FIFO: the saves run in a child, so a wait fails
// the test at its bound instead of holding it.
TEST_F(CabinetsAddFrm, ACabinetFilesLinkSwappedForAFifoHoldsNoSave)
{
    // With ShowCabFiles 1 stored, the cabinet's folder holds kCabinetFilesLink as a regular file,
    // which the check below confirms before any swapping starts.
    docs->Data().ShowCabFiles = 1;
    ASSERT_TRUE(cabs().AddUpdateCabinet(docs).stored());
    const QString folder = docs->StoredPath();
    const QByteArray link = QFile::encodeName(folder + u'/' + kCabinetFilesLink);
    const QByteArray spare = QFile::encodeName(folder + QStringLiteral("/swap"));
    ASSERT_TRUE(QFileInfo(QFile::decodeName(link)).isFile());
    // Made writable and reachable so the other user's loop can rename entries inside it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    test::letOtherUserReach(folder);
    // Each pass remakes spare as a FIFO when spare is missing, or when the link exists and neither
    // entry is a FIFO, then swaps link and spare in one step, so the name the save uses flips
    // between the real entry and a FIFO.
    test::OtherUserLoop swapper([&] {
        struct stat atLink {};
        struct stat atSpare {};
        const bool linked = ::lstat(link.constData(), &atLink) == 0;
        const bool spared = ::lstat(spare.constData(), &atSpare) == 0;
        if (!spared || (linked && !S_ISFIFO(atLink.st_mode) && !S_ISFIFO(atSpare.st_mode))) {
            ::unlink(spare.constData());
            ::mkfifo(spare.constData(), 0666);
        }
        ::renameat2(AT_FDCWD, link.constData(), AT_FDCWD, spare.constData(), RENAME_EXCHANGE);
    });
    ASSERT_TRUE(swapper.running());
    constexpr int kSaves = 100;
    // runInChild runs the saves in a separate process and yields its exit code; the child exits 0
    // only if all 100 OKs were accepted, and its time bound turns a blocked open into a failure
    // instead of a hang.
    EXPECT_EQ(test::runInChild([&] {
                  int saved = 0;
                  for (int i = 0; i < kSaves; ++i) {
                      auto d = open(caEdit, QStringLiteral("Docs"));
                      button(*d, "btnOK")->click();
                      saved += d->result() == QDialog::Accepted ? 1 : 0;
                  }
                  return saved == kSaves ? 0 : 1;
              }),
              0);
    // Still running shows the swapping lasted through every save.
    EXPECT_TRUE(swapper.running());
}

TEST_F(CabinetsAddFrm, AddStoresTheKindAndTheControls)
{
    // A file inside alt makes alt an existing folder to use as the alternate location.
    writeFile(QStringLiteral("alt/x"), "x");
    const QString alt = tempPath(QStringLiteral("alt"));
    struct Case {
        int type;
        bool inbox;
        int storedType;
        bool isInbox, split, sharedEdit;
        int layout;
        QString altPath, fixedName, entryID;
    };
    // Type 0 with Inbox stores inbox, split view and layout 2, the omit-drawers layout that Inbox
    // selects; type 0 without stores neither; type 1 stores SharedEdit though the test never ticks
    // it; type 2 stores contact folder 1, Vendors with E2. Only type 0 keeps the alternate path.
    const QList<Case> cases = {
        {0, true, ctStandard, true, true, false, 2, alt, "", ""},
        {0, false, ctStandard, false, false, false, 0, alt, "", ""},
        {1, false, ctAdvanced, false, false, true, 0, "", "", ""},
        {2, false, ctOutlook, false, false, false, 0, "", "Vendors", "E2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The counter is bumped inside the name, so the trace shows 0 to 3 while the names run
        // Cab1 to Cab4.
        const QString name = QStringLiteral("Cab%1").arg(++n);
        const QString path = tempPath(QStringLiteral("new")) + u'/' + name;
        auto d = open(caCabAdd);
        // Trailing blanks on the name and a leading blank on the path are trimmed before storing.
        edit(*d, "edtName")->setText(name + QStringLiteral("  "));
        edit(*d, "edtPath")->setText(QStringLiteral(" ") + path);
        // click rather than setChecked, so the dialog's own click handler sets the layout and
        // split view.
        if (c.inbox)
            check(*d, "cbxInbox")->click();
        combo(*d, "cbType")->setCurrentIndex(c.type);
        // Index 1 is Vendors; only the Outlook kind keeps it.
        combo(*d, "cbContactFolder")->setCurrentIndex(1);
        combo(*d, "cbShowCabFiles")->setCurrentIndex(2);
        check(*d, "cbxNoDelete")->setChecked(true);
        if (c.type == 0)
            edit(*d, "edtAltPath")->setText(alt);
        button(*d, "btnOK")->click();
        ASSERT_EQ(d->result(), QDialog::Accepted);

        TCabinet* cab = cabs().Get_Item(name);
        ASSERT_NE(cab, nullptr);
        const TRecCabinet& r = cab->Data();
        EXPECT_EQ(r.Name, name);
        EXPECT_EQ(cab->Path(), path);
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_EQ(r.TypeID, c.storedType);
        EXPECT_EQ(r.IsInbox, c.isInbox);
        EXPECT_EQ(r.Split, c.split);
        EXPECT_EQ(r.SharedEdit, c.sharedEdit);
        EXPECT_EQ(r.LayoutID, c.layout);
        EXPECT_EQ(r.AltPath, c.altPath);
        EXPECT_EQ(r.FixedName, c.fixedName);
        EXPECT_EQ(r.EntryID, c.entryID);
        EXPECT_EQ(r.ShowCabFiles, 2);
        EXPECT_TRUE(r.NoDelete);
        EXPECT_FALSE(cab->Shared);
        // After the add, the list's ItemName holds the new cabinet's name.
        EXPECT_EQ(cabs().ItemName, name);
        EXPECT_TRUE(QFileInfo::exists(cab->GetDataFileName()));
    }
}

TEST_F(CabinetsAddFrm, PagesAndControlsFollowTheKind)
{
    struct Case {
        int type;
        bool advancedPage, outlookPanel, advancedPanel, altEnabled, inboxShown, showCabFiles,
            omitDrawers;
        QString folderLabel;
    };
    // Types 0, 1 and 2 are standard, advanced and Outlook; one dialog goes through them in order,
    // so each row also sees what the kind before it left behind.
    const QList<Case> cases = {
        {0, false, false, false, true, true, true, true, "Outlook Contact Folder:"},
        {1, true, false, true, false, false, false, false, "Outlook Contact Folder:"},
        {2, true, true, false, false, false, true, true, "Outlook Contact Folder:"},
    };
    auto d = open(caCabAdd);
    // A value set beforehand, to show that leaving type 0 empties the alternate location.
    edit(*d, "edtAltPath")->setText(QStringLiteral("/somewhere"));
    check(*d, "cbxInbox")->click();
    ASSERT_TRUE(check(*d, "cbxInbox")->isChecked());
    // Ticking Inbox on a new cabinet ticks split view as well.
    EXPECT_TRUE(check(*d, "cbxSplitView")->isChecked()) << "a new inbox opens split";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        combo(*d, "cbType")->setCurrentIndex(c.type);
        EXPECT_EQ(pageShown(*d, "tsAdvanced"), c.advancedPage);
        EXPECT_EQ(shown(*d, "pnlOutlook"), c.outlookPanel);
        EXPECT_EQ(shown(*d, "pnlAdvanced"), c.advancedPanel);
        EXPECT_EQ(edit(*d, "edtAltPath")->isEnabled(), c.altEnabled);
        EXPECT_EQ(shown(*d, "cbxInbox"), c.inboxShown);
        EXPECT_EQ(combo(*d, "cbShowCabFiles")->isEnabled(), c.showCabFiles);
        EXPECT_EQ(w<QLabel>(*d, "lblOutlookFolder")->text(), c.folderLabel);
        // Inbox is checked only on the first row; the move to type 1 clears it.
        EXPECT_EQ(check(*d, "cbxInbox")->isChecked(), c.type == 0);
        // On type 0 the ticked Inbox locks the layout radios; the other kinds have no inbox and
        // free them.
        EXPECT_EQ(radio(*d, "rbStandardLayout")->isEnabled(), c.type != 0);
        if (c.type != 0) {
            // Omit drawers is offered to Outlook cabinets but not to advanced ones.
            EXPECT_EQ(radio(*d, "rbOmitDrawersLayout")->isEnabled(), c.omitDrawers);
            EXPECT_TRUE(edit(*d, "edtAltPath")->text().isEmpty())
                << "disabling empties the alternate location";
        }
    }
    // Another kind drops the inbox; it stays off on the way back.
    combo(*d, "cbType")->setCurrentIndex(0);
    // Back on type 0 the inbox is not restored, and split view went with it.
    EXPECT_FALSE(check(*d, "cbxInbox")->isChecked());
    EXPECT_FALSE(check(*d, "cbxSplitView")->isChecked());
}

TEST_F(CabinetsAddFrm, InboxSetsTheLayoutAndSplitView)
{
    auto d = open(caCabAdd);
    // Another layout first, so the switch to omit drawers can be seen.
    radio(*d, "rbDrawersComboLayout")->setChecked(true);
    // Ticking Inbox forces the omit-drawers layout, turns on split view with its cabinet combo,
    // and locks all four layout radios.
    check(*d, "cbxInbox")->click();
    EXPECT_TRUE(radio(*d, "rbOmitDrawersLayout")->isChecked());
    EXPECT_TRUE(check(*d, "cbxSplitView")->isChecked());
    EXPECT_TRUE(combo(*d, "cbSplitCabinet")->isEnabled());
    for (const char* rb :
         {"rbStandardLayout", "rbDrawersComboLayout", "rbOmitDrawersLayout", "rbOmitFoldersLayout"})
        EXPECT_FALSE(radio(*d, rb)->isEnabled()) << rb;
    // Unticking returns to the standard layout, not to the drawers-combo layout picked earlier,
    // and frees the radios.
    check(*d, "cbxInbox")->click();
    EXPECT_TRUE(radio(*d, "rbStandardLayout")->isChecked());
    EXPECT_FALSE(check(*d, "cbxSplitView")->isChecked());
    EXPECT_FALSE(combo(*d, "cbSplitCabinet")->isEnabled());
    for (const char* rb :
         {"rbStandardLayout", "rbDrawersComboLayout", "rbOmitDrawersLayout", "rbOmitFoldersLayout"})
        EXPECT_TRUE(radio(*d, rb)->isEnabled()) << rb;
}

TEST_F(CabinetsAddFrm, IndexPageAndOutlookEntriesFollowTheSwitches)
{
    struct Case {
        bool dtSearch, denyIndexing, outlook, contactList;
        bool indexPage;
        int typeEntries;
    };
    // The index page needs DtSearch on and indexing not denied; the third, Outlook kind is listed
    // only when Outlook is installed and the contact-folder file exists.
    const QList<Case> cases = {
        {true, false, true, true, true, 3},  {false, false, true, true, false, 3},
        {true, true, true, true, false, 3},  {true, false, true, false, true, 2},
        {true, false, false, true, true, 2},
    };
    // The contact-folder file, removed for the row without a list.
    const QString listFile = cabs().RootDir() + QStringLiteral("/OutlookContactFolders.xml");
    for (const Case& c : cases) {
        // The row number, from the row's place in the list.
        SCOPED_TRACE(&c - cases.data());
        GetCOMData().DtSearch = c.dtSearch;
        GetPOLData().DenyIndexing = c.denyIndexing;
        components.outlook = c.outlook;
        // Saving writes the file again after a row that removed it.
        if (c.contactList)
            cabs().SaveContactFolders();
        else
            QFile::remove(listFile);
        auto d = open(caCabAdd);
        EXPECT_EQ(pageShown(*d, "tsIndex"), c.indexPage);
        EXPECT_EQ(combo(*d, "cbType")->count(), c.typeEntries);
        // AutoIndex follows only the deny policy, even where the index page is hidden.
        EXPECT_EQ(check(*d, "cbAutoIndex")->isEnabled(), !c.denyIndexing);
        EXPECT_TRUE(pageShown(*d, "tsLayout"));
    }
}

TEST_F(CabinetsAddFrm, DefaultLocationFollowsTheName)
{
    const QString root = tempPath(QStringLiteral("cabs"));
    // The path handed to the dialog shows until Default is ticked.
    auto d = open(caCabAdd, {}, QStringLiteral("/typed/before"));
    EXPECT_TRUE(shown(*d, "cbxDefault"));
    EXPECT_EQ(edit(*d, "edtPath")->text(), QStringLiteral("/typed/before"));
    edit(*d, "edtName")->setText(QStringLiteral(" Clients "));
    // Ticking Default sets the path to the root plus the trimmed name and locks the path box and
    // its browse button.
    check(*d, "cbxDefault")->click();
    EXPECT_EQ(edit(*d, "edtPath")->text(), root + QStringLiteral("/Clients"));
    EXPECT_FALSE(edit(*d, "edtPath")->isEnabled());
    EXPECT_FALSE(button(*d, "btnBrowse")->isEnabled());
    // While Default is ticked, each name change makes the path again.
    edit(*d, "edtName")->setText(QStringLiteral("Clients 2024"));
    EXPECT_EQ(edit(*d, "edtPath")->text(), root + QStringLiteral("/Clients 2024"));
    // Unticking brings back the path from before ticking, and later names leave it alone.
    check(*d, "cbxDefault")->click();
    EXPECT_EQ(edit(*d, "edtPath")->text(), QStringLiteral("/typed/before"));
    EXPECT_TRUE(edit(*d, "edtPath")->isEnabled());
    edit(*d, "edtName")->setText(QStringLiteral("Other"));
    EXPECT_EQ(edit(*d, "edtPath")->text(), QStringLiteral("/typed/before"));
}

TEST_F(CabinetsAddFrm, BrowseFillsThePathAndAnEmptyName)
{
    const QString picked = tempPath(QStringLiteral("picked/Acme Ltd"));
    // The fake shell's folder picker answers with this path.
    test::shell().folderAnswer = picked;
    auto d = open(caCabAdd);
    button(*d, "btnBrowse")->click();
    // One browse so far, titled with the location prompt.
    EXPECT_EQ(test::shell().browseTitles, QStringList{CabinetsAddText::SelectLocation});
    EXPECT_EQ(edit(*d, "edtPath")->text(), picked);
    // An empty name takes the last part of the picked folder.
    EXPECT_EQ(edit(*d, "edtName")->text(), QStringLiteral("Acme Ltd"));
    // A typed name stays; a folder that does not exist is not taken.
    edit(*d, "edtName")->setText(QStringLiteral("Mine"));
    // A picked folder that does not exist changes neither the path nor the name.
    test::shell().folderAnswer = picked + QStringLiteral("/gone");
    button(*d, "btnBrowse")->click();
    EXPECT_EQ(edit(*d, "edtPath")->text(), picked);
    EXPECT_EQ(edit(*d, "edtName")->text(), QStringLiteral("Mine"));
}

TEST_F(CabinetsAddFrm, AddOutlookCabinetPreselectsTheFolderAndKeepsTheName)
{
    const QString path = tempPath(QStringLiteral("new")) + QStringLiteral("/Vendors");
    // Runs as the modal loop of the dialog that AddOutlookCabinetDialog opens: folder 1 is
    // preselected, the Outlook panel is enabled and the update button hidden.
    test::dialogs().expect(QStringLiteral("frmCabinetsAdd"), [&path](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Cabinet"));
        EXPECT_EQ(combo(d, "cbType")->currentIndex(), 2);
        EXPECT_EQ(combo(d, "cbContactFolder")->currentText(), QStringLiteral("Vendors - Mailbox"));
        EXPECT_TRUE(w<QWidget>(d, "pnlOutlook")->isEnabled());
        EXPECT_FALSE(shown(d, "btnUpdateFolders"));
        EXPECT_EQ(edit(d, "edtName")->text(), QStringLiteral("Vendors"));
        edit(d, "edtPath")->setText(path);
        button(d, "btnOK")->click();
        return d.result();
    });
    QString name = QStringLiteral("  Vendors ");
    // The name is passed by reference and comes back trimmed.
    ASSERT_TRUE(AddOutlookCabinetDialog(nullptr, 1, name));
    EXPECT_EQ(name, QStringLiteral("Vendors"));
    TCabinet* cab = cabs().Get_Item(name);
    ASSERT_NE(cab, nullptr);
    EXPECT_EQ(cab->TypeID(), ctOutlook);
    // Both IDs come from contact folder 1.
    EXPECT_EQ(cab->Data().EntryID, QStringLiteral("E2"));
    EXPECT_EQ(cab->Data().StoreID, QStringLiteral("S1"));
}

TEST_F(CabinetsAddFrm, UpdateOutlookFoldersReadsTheMailClient)
{
    // A client that cannot be reached leaves the saved folders in place; one
    // that answers replaces them.
    const struct {
        const char* tree;
        QStringList rows;
    } cases[] = {
        {R"({"connectFailures": 99, "newFailures": 99})",
         {QStringLiteral("Clients - Mailbox"), QStringLiteral("Vendors - Mailbox")}},
        {R"({"deletedItems": "DEL", "folders": [{"name": "Mailbox - Ann", "folders": [
             {"name": "Deleted Items", "entryId": "DEL"},
             {"name": "Vendors", "entryId": "E2", "type": 2},
             {"name": "Partners", "entryId": "P1", "type": 2}]}]})",
         {QStringLiteral("Vendors - Mailbox - Ann"), QStringLiteral("Partners - Mailbox - Ann")}},
    };
    // Installed for the whole loop, so the pause passes without real time.
    ManualClock clock; // the pause after failed connections
    ScopedClock clockInstalled(clock);
    for (const auto& c : cases) {
        // Each row installs its own client only for its own pass.
        test::FakeMailClient client(QByteArray(c.tree));
        ScopedMailClient installed(client);
        auto d = open(caCabAdd);
        // Type 2 shows the Outlook panel with its update button.
        combo(*d, "cbType")->setCurrentIndex(2);
        button(*d, "btnUpdateFolders")->click();
        QStringList rows;
        for (int i = 0; i < combo(*d, "cbContactFolder")->count(); ++i)
            rows << combo(*d, "cbContactFolder")->itemText(i);
        EXPECT_EQ(rows, c.rows) << c.tree;
    }
}

TEST_F(CabinetsAddFrm, EditShowsTheCabinetAndStoresTheChanges)
{
    // An advanced cabinet for Docs to use as split cabinet and filter cabinet.
    TCabinet* adv = cabs().AddCabinet(QStringLiteral("Projects"),
                                      tempPath(QStringLiteral("cabs/Projects")), ctAdvanced, false);
    // Set on Docs' record and stored, so the dialog reads them back.
    TRecCabinet& r = docs->Data();
    r.IsInbox = true;
    r.LayoutID = 2;
    r.Split = true;
    r.SplitCabinet = QStringLiteral("Projects");
    r.ShowCabFiles = 1;
    r.FilterFieldID = 3;
    // Stored by IDEx, shown by the cabinet's name.
    r.FilterCabID = adv->IDEx();
    cabs().AddUpdateCabinet(docs);

    // Edit and properties modes show the same values; only the title differs.
    for (TEnumCabAdminTypes mode : {caEdit, caProp}) {
        auto d = open(mode, QStringLiteral("Docs"));
        EXPECT_EQ(d->windowTitle(), mode == caEdit ? QStringLiteral("Edit Cabinet")
                                                   : QStringLiteral("Cabinet Properties"));
        EXPECT_EQ(edit(*d, "edtName")->text(), QStringLiteral("Docs"));
        EXPECT_EQ(edit(*d, "edtPath")->text(), docs->Path());
        // The kind cannot change once the cabinet exists, and Default is hidden.
        EXPECT_FALSE(combo(*d, "cbType")->isEnabled());
        EXPECT_FALSE(shown(*d, "cbxDefault"));
        EXPECT_EQ(w<QLabel>(*d, "lblInfo")->text(),
                  QStringLiteral("ID: %1 | Shared: No").arg(docs->ID()));
        EXPECT_TRUE(check(*d, "cbxInbox")->isChecked());
        EXPECT_TRUE(radio(*d, "rbOmitDrawersLayout")->isChecked());
        EXPECT_TRUE(check(*d, "cbxSplitView")->isChecked());
        EXPECT_EQ(combo(*d, "cbSplitCabinet")->currentText(), QStringLiteral("Projects"));
        EXPECT_EQ(combo(*d, "cbShowCabFiles")->currentIndex(), 1);
        EXPECT_EQ(combo(*d, "cbFilterCabID")->currentText(), QStringLiteral("Projects"));
    }

    // Another letter case of its own name is no clash; a taken name is.
    auto d = open(caEdit, QStringLiteral("Docs"));
    // "projects" differs only in case from another cabinet, Projects, so it clashes; the box
    // echoes what was typed.
    edit(*d, "edtName")->setText(QStringLiteral("projects"));
    test::messages().expect(
        QStringLiteral("The Cabinet Name projects already exists. Please enter another name."),
        IDOK, CabinetsAddText::NameExistsCaption);
    button(*d, "btnOK")->click();
    test::messages().verifyAndReset();
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(docs->Name(), QStringLiteral("Docs"));

    const QString moved = tempPath(QStringLiteral("elsewhere")) + QStringLiteral("/DOCS2");
    // DOCS changes only the case of its own name, so it is no clash.
    edit(*d, "edtName")->setText(QStringLiteral("DOCS"));
    edit(*d, "edtPath")->setText(moved);
    // Unticking Inbox sets the layout back to 0.
    check(*d, "cbxInbox")->click();
    check(*d, "cbxSplitView")->setChecked(false);
    button(*d, "btnOK")->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(docs->Name(), QStringLiteral("DOCS"));
    // IndexOf finds the cabinet by the lower-case name, and the listed name has the new case.
    EXPECT_EQ(cabs().GetName(cabs().IndexOf(QStringLiteral("docs"))), QStringLiteral("DOCS"));
    EXPECT_EQ(docs->Path(), moved);
    EXPECT_TRUE(QFileInfo(moved).isDir());
    EXPECT_FALSE(docs->Data().IsInbox);
    EXPECT_EQ(docs->Data().LayoutID, 0);
    EXPECT_FALSE(docs->Data().Split);
    EXPECT_EQ(docs->Data().TypeID, ctStandard);
    // The filter binding survives the rename and the move.
    EXPECT_EQ(docs->Data().FilterCabID, adv->IDEx());
    EXPECT_EQ(cabs().ItemName, QStringLiteral("DOCS"));
}

// Other programs changed or deleted the cabinet after this one loaded it:
// OK writes nothing and says so, the dialog stays open with what was
// entered, and the next OK saves it over what is there, or anew. Every load
// lists the cabinet once, under its own name: no twin shares its folder or
// its index.
TEST_F(CabinetsAddFrm, OkOnACabinetAnotherProgramChangedOrDeletedSaysSoAndTheNextOkSavesIt)
{
    // The index must outlive every pass; its check closes each one.
    const QString index = makeIndex(docs);
    for (const Stale how : {Stale::Changed, Stale::Deleted, Stale::ThreePrograms}) {
        SCOPED_TRACE(staleName(how));
        // 2, 1, 2 across the passes, so each store differs from the value before it.
        const int shown = how == Stale::Deleted ? 1 : 2;
        const QString file = docs->GetDataFileName();
        // Another program's copy of Docs is changed, with NoDelete set, or deleted, as how says.
        makeStale(
            how,
            [](DataModel& m) -> TDataItems& {
                m.Cabinets().LoadCabinets();
                return m.Cabinets();
            },
            QStringLiteral("Docs"),
            [](TDataItem* theirs) { static_cast<TCabinet*>(theirs)->Data().NoDelete = true; });
        if (HasFatalFailure())
            return;
        // The bytes on disk before OK, to show the first OK writes nothing.
        const QByteArray stored = test::readFile(file);

        QString name = QStringLiteral("Docs");
        test::dialogs().expect(QStringLiteral("frmCabinetsAdd"), [&](QDialog& d) {
            combo(d, "cbShowCabFiles")->setCurrentIndex(shown);
            // The first OK names the cabinet, quoted, as deleted or changed by another program.
            test::messages().expect(how == Stale::Deleted
                                        ? SaveOutcomeText::Deleted.arg(QStringLiteral("\"Docs\""))
                                        : SaveOutcomeText::Changed.arg(QStringLiteral("\"Docs\"")),
                                    IDOK, SaveOutcomeText::ChangedCaption);
            button(d, "btnOK")->click();
            test::messages().verifyAndReset();
            EXPECT_NE(d.result(), QDialog::Accepted) << "the dialog stays open";
            EXPECT_EQ(test::readFile(file), stored) << "nothing written";
            // The second OK stores what was entered over the other program's record, or anew after
            // a delete.
            button(d, "btnOK")->click();
            return d.result();
        });
        EXPECT_TRUE(EditCabinetDialog(nullptr, false, name, 0));
        EXPECT_EQ(name, QStringLiteral("Docs"));
        EXPECT_EQ(cabs().ItemName, QStringLiteral("Docs"));

        // A second DataModel stands for another program; both it and this one reload from disk.
        std::unique_ptr<DataModel> fresh = otherProgram();
        for (TCabinets* list : {&cabs(), &fresh->Cabinets()}) {
            list->LoadCabinets();
            // A load leaves nothing in TempItems.
            EXPECT_EQ(list->TempItems.Count(), 0);
            // No twin under a suffixed name.
            EXPECT_EQ(list->Get_Item(QStringLiteral("Docs_1")), nullptr);
            const TCabinet* saved = list->Get_Item(QStringLiteral("Docs"));
            ASSERT_NE(saved, nullptr);
            // The other program's NoDelete is replaced by this program's record.
            EXPECT_FALSE(saved->Data().NoDelete);
            EXPECT_EQ(saved->Data().ShowCabFiles, shown);
            int onItsFolder = 0;
            // SamePath counts the cabinets on Docs' folder; exactly one.
            for (int i = 0; i < list->Count(); ++i)
                onItsFolder += SamePath(list->Get_Item(i)->Path(), docs->Path());
            EXPECT_EQ(onItsFolder, 1);
        }
        EXPECT_TRUE(QFileInfo(index).isDir());
    }
}

// Another program was adding a cabinet of the name, or renaming one to it,
// when OK was pressed on an add or a rename (its lock on the names of the
// folder of cabinets was held), and it ends while this one waits: OK says
// the name exists and the dialog stays open with what was entered; every
// load lists one cabinet of the name, the other program's.
TEST_F(CabinetsAddFrm, AnAddOrRenameThatMeetsAnotherProgramsNameIsRefused)
{
    // The folder of cabinet item files, where the lock on names is taken.
    const QString dir = cabs().GetSettingsDir(false, false);
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "rename" : "add");
        // Rename: the other program renames Old to Papers. Add: it adds Reports.
        const QString theirName = rename ? QStringLiteral("Papers") : QStringLiteral("Reports");
        const QString theirPath = tempPath(QStringLiteral("cabs/Theirs") + theirName);
        std::unique_ptr<DataModel> other = otherProgram();
        other->Cabinets().LoadCabinets();
        TCabinet* renamed = nullptr;
        if (rename) {
            renamed =
                other->Cabinets().AddCabinet(QStringLiteral("Old"), theirPath, ctStandard, false);
            ASSERT_NE(renamed, nullptr);
        }
        // The other program holds the lock, as its add or rename takes it.
        bool theirsStored = false;
        // Holds the lock on the folder's names; installed as the clock, it runs the other
        // program's store while this program waits, and theirsRan reports that it did.
        test::OtherProgramHoldsNames clock(dir, [&] {
            if (renamed) {
                renamed->Data().Name = theirName;
                theirsStored = other->Cabinets().AddUpdateCabinet(renamed).stored();
            } else {
                theirsStored = other->Cabinets().AddCabinet(theirName, theirPath, ctStandard,
                                                            false) != nullptr;
            }
        });
        ASSERT_TRUE(clock.held());
        const ScopedClock useClock(clock);
        // The .ini files before OK, to show only the other program's file is added.
        const QStringList before = QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files);
        // Typed in lower case, so the clash is found whatever the case.
        const QString typed = theirName.toLower();

        auto d = rename ? open(caEdit, QStringLiteral("Docs")) : open(caCabAdd);
        edit(*d, "edtName")->setText(typed);
        if (!rename)
            edit(*d, "edtPath")
                ->setText(tempPath(QStringLiteral("cabs")) + QStringLiteral("/Ours"));
        test::messages().expect(QStringLiteral("The Cabinet Name %1 already exists. Please enter "
                                               "another name.")
                                    .arg(typed),
                                IDOK, CabinetsAddText::NameExistsCaption);
        button(*d, "btnOK")->click();
        test::messages().verifyAndReset();
        EXPECT_TRUE(clock.theirsRan()) << "theirs ran while this one waited";
        EXPECT_TRUE(theirsStored);
        EXPECT_EQ(d->result(), 0) << "the dialog stays open";
        EXPECT_EQ(edit(*d, "edtName")->text(), typed);
        // An add brings one file, theirs; a rename brings none.
        EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.ini")}, QDir::Files).size(),
                  before.size() + (rename ? 0 : 1))
            << "theirs only";

        // Both programs list one cabinet of the name, at the other program's path, and Docs still.
        for (TCabinets* list : {&cabs(), &other->Cabinets()}) {
            list->LoadCabinets();
            EXPECT_EQ(list->TempItems.Count(), 0);
            const TCabinet* listed = list->Get_Item(theirName);
            ASSERT_NE(listed, nullptr);
            EXPECT_TRUE(SamePath(listed->Path(), theirPath));
            EXPECT_NE(list->Get_Item(QStringLiteral("Docs")), nullptr);
        }
        // Taken again after the loads, for the next pass.
        docs = cabs().Get_Item(QStringLiteral("Docs"));
    }
}

// A cabinet whose folder of item files cannot be written, or takes no lock
// on its names (a FIFO under the lock's name): OK names the cabinet and its
// file and keeps the dialog open with what was entered; the cabinet stays
// as its file has it, and a new one is not listed.
TEST_F(CabinetsAddFrm, OkOnACabinetThatCannotBeSavedSaysSoAndStaysOpen)
{
    const QString file = docs->GetDataFileName();
    const QString dir = cabs().GetSettingsDir(false, false);
    const QString newPath = tempPath(QStringLiteral("cabs/Fresh"));
    // The lock file in the item folder; removed in both cases, and replaced by a FIFO in the
    // second.
    const QString lock = dir + u'/' + FolderLock::fileName();
    for (const bool readOnlyFolder : {true, false}) {
        SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "no lock");
        std::optional<test::ReadOnlyFolder> readOnly;
        if (readOnlyFolder) {
            QFile::remove(lock);
            // The folder stays read-only while the optional holds it; each pass makes a new one.
            readOnly.emplace(dir);
            // Where no read-only folder can be made, the case is skipped with a note.
            if (!readOnly->readOnly()) {
                std::printf("no read-only folder here (root without the right to mount)\n");
                continue;
            }
        } else {
            QFile::remove(lock);
            ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0666), 0);
        }

        auto d = open(caEdit, QStringLiteral("Docs"));
        combo(*d, "cbShowCabFiles")->setCurrentIndex(2);
        edit(*d, "edtName")->setText(QStringLiteral("Papers"));
        // The box names the cabinet by its new name, with its data file.
        test::messages().expect(
            SaveOutcomeText::CouldNotSave.arg(QStringLiteral("\"Papers\""), file), IDOK,
            SaveOutcomeText::CouldNotSaveCaption);
        button(*d, "btnOK")->click();
        test::messages().verifyAndReset();
        EXPECT_EQ(d->result(), 0) << "the dialog stays open";
        EXPECT_EQ(edit(*d, "edtName")->text(), QStringLiteral("Papers"));
        EXPECT_EQ(docs->Name(), QStringLiteral("Docs"));
        // Still first under its old name, with ShowCabFiles still 0.
        EXPECT_EQ(cabs().IndexOf(QStringLiteral("Docs")), 0);
        EXPECT_EQ(docs->Data().ShowCabFiles, 0);

        auto a = open(caCabAdd);
        edit(*a, "edtName")->setText(QStringLiteral("Fresh"));
        edit(*a, "edtPath")->setText(newPath);
        // The expected text stops at the folder, before the new cabinet's file name.
        test::messages().expect(QStringLiteral("Could not save \"Fresh\" to \"") + dir, IDOK,
                                SaveOutcomeText::CouldNotSaveCaption);
        button(*a, "btnOK")->click();
        test::messages().verifyAndReset();
        EXPECT_EQ(a->result(), 0) << "the dialog stays open";
        EXPECT_EQ(cabs().IndexOf(QStringLiteral("Fresh")), -1);
        EXPECT_EQ(cabs().Count(), 1);
    }
}

TEST_F(CabinetsAddFrm, EditKeepsAnAdvancedCabinetsAndOutlookBindings)
{
    // A path never created, to show editing an advanced cabinet makes no folder.
    TCabinet* adv = cabs().AddCabinet(QStringLiteral("Projects"),
                                      QStringLiteral("/not/created/Projects"), ctAdvanced, false);
    adv->Data().SharedEdit = true;
    TCabinet* outlook = cabs().AddCabinet(QStringLiteral("Gone"),
                                          tempPath(QStringLiteral("cabs/Gone")), ctOutlook, false);
    outlook->Data().EntryID = QStringLiteral("E9");
    TCabinet* bound = cabs().AddCabinet(QStringLiteral("Bound"),
                                        tempPath(QStringLiteral("cabs/Bound")), ctOutlook, false);
    // "e1" differs from Clients' E1 only in case, yet Bound shows Clients and its panel is locked.
    bound->Data().EntryID = QStringLiteral("e1");

    // An advanced cabinet's folder is not created on editing.
    auto d = open(caEdit, QStringLiteral("Projects"));
    EXPECT_TRUE(pageShown(*d, "tsAdvanced"));
    EXPECT_TRUE(check(*d, "cbxSharedEdit")->isChecked());
    // The filter list never offers the cabinet itself.
    EXPECT_EQ(combo(*d, "cbFilterCabID")->findText(QStringLiteral("Projects")), -1)
        << "never its own filter";
    button(*d, "btnOK")->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/not/created")));
    EXPECT_TRUE(adv->Data().SharedEdit);

    d = open(caEdit, QStringLiteral("Bound"));
    EXPECT_EQ(combo(*d, "cbContactFolder")->currentText(), QStringLiteral("Clients - Mailbox"));
    EXPECT_FALSE(w<QWidget>(*d, "pnlOutlook")->isEnabled());

    // A contact folder no longer listed can be chosen anew.
    d = open(caEdit, QStringLiteral("Gone"));
    EXPECT_EQ(combo(*d, "cbType")->currentIndex(), 2);
    EXPECT_EQ(combo(*d, "cbContactFolder")->currentIndex(), -1);
    EXPECT_TRUE(w<QWidget>(*d, "pnlOutlook")->isEnabled());
    combo(*d, "cbContactFolder")->setCurrentIndex(1);
    button(*d, "btnOK")->click();
    // Picking folder 1 binds Gone to Vendors with E2.
    EXPECT_EQ(outlook->Data().EntryID, QStringLiteral("E2"));
    EXPECT_EQ(outlook->Data().FixedName, QStringLiteral("Vendors"));
    EXPECT_EQ(outlook->TypeID(), ctOutlook);

    // Without Outlook an edited contact cabinet still shows its own kind.
    components.outlook = false;
    // With Outlook reported missing, the kind combo still shows the cabinet's own kind, with the
    // advanced page.
    d = open(caEdit, QStringLiteral("Bound"));
    EXPECT_EQ(combo(*d, "cbType")->currentText(), QStringLiteral("Outlook Contact Cabinet"));
    EXPECT_TRUE(pageShown(*d, "tsAdvanced"));
}

TEST_F(CabinetsAddFrm, ChangingTheLocationOfAnIndexedCabinet)
{
    const QString oldPath = docs->Path();
    struct Case {
        int answer;
        bool accepted, indexKept;
        QString pathBox; // "" for the new path
    };
    // No refuses, keeps the index and puts the old path back in the box; Cancel refuses, keeping
    // the index and the typed path; Yes moves the cabinet and deletes the index.
    const QList<Case> cases = {
        {mrNo, false, true, oldPath},
        {mrCancel, false, true, ""},
        {mrYes, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh index each pass, since Yes deletes it.
        const QString index = makeIndex(docs);
        const QString newPath =
            tempPath(QStringLiteral("moved")) + QStringLiteral("/Docs%1").arg(c.answer);
        auto d = open(caEdit, QStringLiteral("Docs"));
        edit(*d, "edtPath")->setText(newPath);
        test::dialogs().expect(QStringLiteral("frmSuiteMessages"), [&c](QDialog& box) {
            EXPECT_EQ(box.windowTitle(), CabinetsAddText::DeleteIndexCaption);
            EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblMessage"))->text(),
                      CabinetsAddText::PathChange);
            // The question offers a third, cancel button.
            EXPECT_TRUE(
                box.findChild<QPushButton*>(QStringLiteral("btnCancel2"))->isVisibleTo(&box));
            return c.answer;
        });
        button(*d, "btnOK")->click();
        test::dialogs().verifyAndReset();
        EXPECT_EQ(d->result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(QFileInfo::exists(index), c.indexKept);
        EXPECT_EQ(docs->Path(), c.accepted ? newPath : oldPath);
        EXPECT_EQ(edit(*d, "edtPath")->text(), c.pathBox.isEmpty() ? newPath : c.pathBox);
        EXPECT_EQ(button(*d, "btnDeleteIndex")->isEnabled(), c.indexKept);
        // Docs moves back for the next row; its index is gone, so OK asks nothing.
        if (c.accepted) {
            // Back again for the next row; no question without an index.
            d = open(caEdit, QStringLiteral("Docs"));
            edit(*d, "edtPath")->setText(oldPath);
            button(*d, "btnOK")->click();
            EXPECT_EQ(docs->Path(), oldPath);
        }
    }
    // The same folder written another way is no change.
    makeIndex(docs);
    auto d = open(caEdit, QStringLiteral("Docs"));
    // A trailing slash on the same folder is no move: no question, and the index stays.
    edit(*d, "edtPath")->setText(oldPath + u'/');
    button(*d, "btnOK")->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(docs->HasIndex());
}

TEST_F(CabinetsAddFrm, BecomeOwnerAndDeleteIndexAskFirst)
{
    const QString index = makeIndex(docs);
    // Records another computer as owner in the index's info file.
    TIniFileEx(docs->IndexInfoFilePath())
        .WriteStringEx(QStringLiteral("General"), QStringLiteral("IndexOwner"),
                       QStringLiteral("OTHER-PC"));
    auto d = open(caEdit, QStringLiteral("Docs"));
    EXPECT_EQ(w<QLabel>(*d, "lblIndexOwner")->text(), QStringLiteral("Index Owner:  OTHER-PC"));
    EXPECT_EQ(w<QLabel>(*d, "lblIndexPath")->text(), QStringLiteral("Index Path:  ") + index);
    // While another computer owns the index, this one can take ownership but not delete the index
    // or set auto-index.
    EXPECT_TRUE(button(*d, "btnIndexOwner")->isEnabled());
    EXPECT_FALSE(button(*d, "btnDeleteIndex")->isEnabled());
    EXPECT_FALSE(check(*d, "cbAutoIndex")->isEnabled());

    const QString ownerText = QStringLiteral(
        "Are you sure you want make this computer the Index Owner of the cabinet \"Docs\"?");
    // No leaves the owner as it was.
    test::messages().expect(ownerText, IDNO, CabinetsAddText::BecomeOwnerCaption);
    button(*d, "btnIndexOwner")->click();
    test::messages().verifyAndReset();
    EXPECT_EQ(docs->IndexOwner(), QStringLiteral("OTHER-PC"));

    // Yes writes this computer's name, and the three controls flip.
    test::messages().expect(ownerText, IDYES, CabinetsAddText::BecomeOwnerCaption);
    button(*d, "btnIndexOwner")->click();
    test::messages().verifyAndReset();
    EXPECT_EQ(docs->IndexOwner(), GetComputerNameStr());
    EXPECT_EQ(w<QLabel>(*d, "lblIndexOwner")->text(),
              QStringLiteral("Index Owner:  ") + GetComputerNameStr());
    EXPECT_FALSE(button(*d, "btnIndexOwner")->isEnabled());
    EXPECT_TRUE(button(*d, "btnDeleteIndex")->isEnabled());
    EXPECT_TRUE(check(*d, "cbAutoIndex")->isEnabled());

    const QString deleteText = QStringLiteral(
        "Are you sure you want to delete the search index for the cabinet \"Docs\"?");
    // Cancel and No both keep the index.
    for (int answer : {IDCANCEL, IDNO}) {
        test::messages().expect(deleteText, answer, CabinetsAddText::DeleteIndexCaption);
        button(*d, "btnDeleteIndex")->click();
        test::messages().verifyAndReset();
        EXPECT_TRUE(QFileInfo::exists(index));
    }
    test::messages().expect(deleteText, IDYES, CabinetsAddText::DeleteIndexCaption);
    button(*d, "btnDeleteIndex")->click();
    test::messages().verifyAndReset();
    EXPECT_FALSE(QFileInfo::exists(index));
    EXPECT_FALSE(button(*d, "btnDeleteIndex")->isEnabled());
    EXPECT_EQ(w<QLabel>(*d, "lblIndexPath")->text(),
              QStringLiteral("Index Path:  [Index Not Available]"));
}

TEST_F(CabinetsAddFrm, BecomeOwnerOfADrawerFolderIsRefusedAndSaysSo)
{
    // A shared record points the index at a drawer folder that another
    // computer's marker already claims.
    const QString drawer = tempPath(QStringLiteral("cabs/Docs/Letters"));
    // A marker naming another owner, inside a drawer folder below Docs.
    TIniFileEx(IncludePathDelimiter(drawer) + kIndexInfoFileName)
        .WriteStringEx(QStringLiteral("General"), QStringLiteral("IndexOwner"),
                       QStringLiteral("OTHER-PC"));
    // Set only on the record in memory; the dialog reads it from there.
    docs->Data().IndexCustomPath = drawer;
    auto d = open(caEdit, QStringLiteral("Docs"));
    ASSERT_TRUE(button(*d, "btnIndexOwner")->isEnabled());
    test::messages().expect(
        QStringLiteral(
            "Are you sure you want make this computer the Index Owner of the cabinet \"Docs\"?"),
        IDYES, CabinetsAddText::BecomeOwnerCaption);
    // After Yes, a second box refuses, with the folder in its text.
    test::messages().expect(CabinetsAddText::OwnerRefused.arg(drawer), IDOK,
                            CabinetsAddText::BecomeOwnerCaption);
    button(*d, "btnIndexOwner")->click();
    test::messages().verifyAndReset();
    EXPECT_EQ(docs->IndexOwner(), QStringLiteral("OTHER-PC"));
}

TEST_F(CabinetsAddFrm, CustomIndexPathIsTakenOnOkOnly)
{
    const QString custom = tempPath(QStringLiteral("custom-index"));
    test::shell().folderAnswer = custom;
    // The first pass cancels and the second presses OK; the browse fills the box in both.
    for (bool ok : {false, true}) {
        auto d = open(caEdit, QStringLiteral("Docs"));
        EXPECT_TRUE(button(*d, "btnBrowseIndexPath")->isEnabled());
        button(*d, "btnBrowseIndexPath")->click();
        EXPECT_EQ(edit(*d, "edtCustomIndexPath")->text(), custom);
        // The cabinet keeps its custom path unchanged until OK.
        EXPECT_EQ(docs->IndexCustomPath(), QString()) << "nothing changes before OK";
        if (ok)
            button(*d, "btnOK")->click();
        else
            button(*d, "btnCancel")->click();
        EXPECT_EQ(docs->IndexCustomPath(), ok ? custom : QString());
    }
    // A custom path replaces the default index location.
    EXPECT_EQ(docs->IndexPath(), custom);
    EXPECT_EQ(test::shell().browseTitles.first(), CabinetsAddText::SelectIndexLocation);

    auto d = open(caEdit, QStringLiteral("Docs"));
    EXPECT_EQ(edit(*d, "edtCustomIndexPath")->text(), custom);
    // The clear link empties only the box; the cabinet keeps the path until OK.
    emit w<QLabel>(*d, "lblClearIndexPath")->linkActivated(QStringLiteral("clear"));
    EXPECT_EQ(edit(*d, "edtCustomIndexPath")->text(), QString());
    EXPECT_EQ(docs->IndexCustomPath(), custom);
    button(*d, "btnOK")->click();
    EXPECT_EQ(docs->IndexCustomPath(), QString());

    // A new cabinet has no index yet.
    d = open(caCabAdd);
    EXPECT_FALSE(button(*d, "btnBrowseIndexPath")->isEnabled());
    EXPECT_FALSE(button(*d, "btnIndexOwner")->isEnabled());
    EXPECT_FALSE(button(*d, "btnDeleteIndex")->isEnabled());
}

TEST_F(CabinetsAddFrm, AnotherShowingKeepsWhatTheUserChose)
{
    // Built on the stack and shown, without PrepareForm, to see what a second showing does.
    TfrmCabinetsAdd d(nullptr, false, caCabAdd, {}, {}, -1);
    d.show();
    edit(d, "edtName")->setText(QStringLiteral("Typed"));
    edit(d, "edtPath")->setText(QStringLiteral("Docs"));
    combo(d, "cbType")->setCurrentIndex(1);
    combo(d, "cbShowCabFiles")->setCurrentIndex(2);
    test::messages().expect(CabinetsAddText::PathRequired, IDOK,
                            CabinetsAddText::PathRequiredCaption);
    // The bare "Docs" path is refused, and the dialog keeps what was entered.
    button(d, "btnOK")->click();
    test::messages().verifyAndReset();
    d.hide();
    // Showing again does not reset the fields to a fresh form.
    d.show();
    EXPECT_EQ(edit(d, "edtName")->text(), QStringLiteral("Typed"));
    EXPECT_EQ(edit(d, "edtPath")->text(), QStringLiteral("Docs"));
    EXPECT_EQ(combo(d, "cbType")->currentIndex(), 1);
    EXPECT_EQ(combo(d, "cbShowCabFiles")->currentIndex(), 2);
    d.hide();
}

TEST_F(CabinetsAddFrm, EditCabinetDialogOpensOnTheStartPage)
{
    QString name = QStringLiteral("Nothing");
    // An unknown name opens no dialog and returns false.
    EXPECT_FALSE(EditCabinetDialog(nullptr, false, name, 0)) << "no dialog without the cabinet";
    // An advanced cabinet shows all four pages.
    cabs().AddCabinet(QStringLiteral("Projects"), tempPath(QStringLiteral("cabs/Projects")),
                      ctAdvanced, false);
    name = QStringLiteral("Projects");
    // Pages out of range are clamped into 0 to 3, so -3 opens the first page and 9 the last; name
    // comes back updated, so later passes edit Papers and rename it to itself.
    for (int page : {-3, 1, 9}) {
        test::dialogs().expect(QStringLiteral("frmCabinetsAdd"), [page](QDialog& d) {
            EXPECT_EQ(w<QTabWidget>(d, "pcMain")->currentIndex(), qBound(0, page, 3));
            edit(d, "edtName")->setText(QStringLiteral(" Papers "));
            button(d, "btnOK")->click();
            return d.result();
        });
        EXPECT_TRUE(EditCabinetDialog(nullptr, false, name, page));
        EXPECT_EQ(name, QStringLiteral("Papers"));
    }
    test::dialogs().verifyAndReset();
    // Projects was renamed, not copied.
    EXPECT_EQ(cabs().IndexOf(QStringLiteral("Projects")), -1);
}

} // namespace
} // namespace qs
