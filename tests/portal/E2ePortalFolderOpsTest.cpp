// Folder and file commands against the emulator, judged by the requests that
// reached it and by the lists afterwards.
#include "support/PortalClientFixture.h"

#include "DataFolderSetup.h"
#include "portal/net/PortalUrls.h"

#include "support/FakeShell.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qs {
namespace {

// Base path of the demo group's files collection; a folder's address is this path plus "/" and its
// FileID, and the request lines below are compared against it.
const QString kFiles = QStringLiteral("/v2/accounts/4711/groups/8801/files");

// The demo account with five files in "Templates".
std::string seed()
{
    // Parses the demo seed and adds three small files to the "Templates" folder. The file-deletion
    // test needs its five names and their order, and these three make up the rest of that count.
    json s = json::parse(test::PortalEmulator::demoSeed());
    for (json& f : s["files"])
        if (f["name"] == "Templates")
            for (const char* name : {"Notes.txt", "Old.txt", "Spare.txt"})
                f["children"].push_back({{"name", name}, {"content", "x\n"}});
    // start() takes the seed as a JSON string, so the edited tree is serialised again.
    return s.dump();
}

// Runs each test against an emulator that has been started with the enlarged seed; requests,
// bodies and progress lines come from the fixture base.
class E2ePortalFolderOps : public test::PortalClientFixture {
protected:
    void SetUp() override { start(seed()); }
    // Rows are indexes into the current file list of the selected folder, in the order that list
    // shows them.
    void selectFiles(const QList<int>& rows) { selectRows(PortalTree::Files, rows); }
    // The rename dialog answers with newName through its OK button.
    static void expectNameDialog(const QString& newName)
    {
        // Queues a handler for the next "frmRename" dialog. It types newName into the editable
        // combo and presses OK, and the dialog's result is returned as its answer, so the caller's
        // rename proceeds.
        test::dialogs().expect(QStringLiteral("frmRename"), [newName](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("cbName"))->setEditText(newName);
            d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
            return d.result();
        });
    }
};

// With no parent given, "CLIENTS" matches the existing top-level "Clients" regardless of case. The
// call returns that folder, posts the share to its "/shares" address and selects it; it makes no
// new folder.
TEST_F(E2ePortalFolderOps, NewFolderReusesASiblingOfAnyCase)
{
    // Found, not created again, and shared.
    const qint32 clientsId = idOf(folderNode(QStringLiteral("Clients")));
    TRecShare share;
    share.Email = QStringLiteral("t.okafor@example.com");
    const TRecFile found = client->NewFolder({}, QStringLiteral("CLIENTS"), {share});
    EXPECT_EQ(found.FileID, clientsId);
    const QList<json> shareBodies = bodiesOf("POST");
    EXPECT_EQ(requestsOf(QStringLiteral("POST")).first(), QStringLiteral("POST ") + kFiles + u'/' +
                                                              QString::number(clientsId) +
                                                              QStringLiteral("/shares"));
    // Checked before indexing, so a missing body fails here and not as an out-of-range access.
    ASSERT_FALSE(shareBodies.isEmpty());
    EXPECT_EQ(shareBodies[0]["email"], "t.okafor@example.com");
    EXPECT_EQ(client->GetSelectedFolder().FileID, clientsId);

    const QModelIndex clients = folderNode(QStringLiteral("Clients"));
    // Cleared so that first() is this call's own "Adding New Folder..." line.
    progress.clear();
    const TRecFile made = client->NewFolder(clients, QStringLiteral("Archive"));
    ASSERT_GT(made.FileID, 0);
    // A nested folder is created by a POST to the parent's address (kFiles/clientsId), whose body
    // carries the new name as friendlyName.
    const json log = emu->requestLog();
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0]["verb"], "POST");
    EXPECT_EQ(QString::fromStdString(log[0]["path"]), kFiles + u'/' + QString::number(clientsId));
    EXPECT_EQ(json::parse(log[0]["body"].get<std::string>())["friendlyName"], "Archive");
    EXPECT_TRUE(names(client->vstFolders(), folderNode(QStringLiteral("Clients")))
                    .contains(QStringLiteral("Archive")));
    EXPECT_EQ(client->GetSelectedFolder().FileID, made.FileID);
    EXPECT_EQ(progress.first(), QStringLiteral("Adding New Folder... Archive"));
    // An empty entry is the signal that the progress display was taken down.
    EXPECT_EQ(progress.last(), QString()) << "the progress ends";
    // Read here to drain the log, so the check after the loop sees only what the invalid names
    // sent.
    requests();

    // Blank, "..", a slash and a colon each get the "Invalid Name" box, answered OK. Each returns
    // a record with FileID 0 and sends no request.
    for (const char* bad : {"   ", "..", "a/b", "Tax: 2024"}) {
        test::messages().expect(QStringLiteral("Please enter a valid folder name"), IDOK,
                                QStringLiteral("Invalid Name"));
        EXPECT_EQ(client->NewFolder({}, QString::fromUtf8(bad)).FileID, 0) << bad;
    }
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(E2ePortalFolderOps, RenamePostsToTheParentAndReselects)
{
    // Top level: the group's files collection.
    const QModelIndex internal = folderNode(QStringLiteral("Internal"));
    const qint32 internalId = idOf(internal);
    // A top-level folder is selected, so the rename has no parent folder id in its address.
    client->selectionModel(PortalTree::Folders)
        ->setCurrentIndex(internal, QItemSelectionModel::ClearAndSelect);
    requests();
    expectNameDialog(QStringLiteral("Internal 2024"));
    client->RenamedSelectedNode();
    json log = emu->requestLog();
    ASSERT_FALSE(log.empty());
    // At the top level the POST goes to the collection itself, kFiles, and not to a "/<id>" path.
    EXPECT_EQ(QString::fromStdString(log[0]["verb"].get<std::string>() + " " +
                                     log[0]["path"].get<std::string>()),
              QStringLiteral("POST ") + kFiles);
    // Both sides are parsed so that key order does not matter. The whole folder record is sent
    // again, with only friendlyName changed.
    EXPECT_EQ(json::parse(log[0]["body"].get<std::string>()),
              json::parse(QStringLiteral(
                              R"({"id":%1,"friendlyName":"Internal 2024","contentType":"@folder",)"
                              R"("size":0,"sharing":"MEMBERS","memberPermission":8})")
                              .arg(internalId)
                              .toStdString()));
    EXPECT_EQ(client->GetSelectedFolder().Name, QStringLiteral("Internal 2024"));
    requests();

    // Nested: the parent's address; cancel sends nothing.
    const QModelIndex clients = openFolder(QStringLiteral("Clients"));
    const qint32 clientsId = idOf(clients);
    const QModelIndex okafor = folderNode(QStringLiteral("Okafor, Tomas"), clients);
    client->selectionModel(PortalTree::Folders)
        ->setCurrentIndex(okafor, QItemSelectionModel::ClearAndSelect);
    // Clearing the file selection leaves the folder as the only thing selected.
    client->selectionModel(PortalTree::Files)->clearSelection();
    requests();
    // A rejected dialog must leave the folder unchanged and send nothing.
    test::dialogs().expect(QStringLiteral("frmRename"), [](QDialog& d) {
        d.reject();
        return d.result();
    });
    client->RenamedSelectedFolder();
    EXPECT_TRUE(requests().isEmpty());
    // The name with an accented letter is posted to the parent's address. The renamed folder stays
    // selected under the same ParentID.
    expectNameDialog(QStringLiteral("Okafor, Tomás"));
    client->RenamedSelectedFolder();
    const QStringList sent = requests();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.first(), QStringLiteral("POST ") + kFiles + u'/' + QString::number(clientsId));
    EXPECT_EQ(client->GetSelectedFolder().Name, QStringLiteral("Okafor, Tomás"));
    EXPECT_EQ(client->GetSelectedFolder().ParentID, clientsId);

    // A file keeps its extension; the dialog edits the name before it. A
    // naming rule of the data folder is offered, evaluated with the bare name.
    test::addNamingRuleAndCustomList();
    // "Okafor, Tomas" holds exactly one file, so row 0 is that file.
    ASSERT_EQ(names(client->vstFiles()), QStringList{QStringLiteral("Questionnaire.txt")});
    selectFiles({0});
    test::dialogs().expect(QStringLiteral("frmRename"), [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Rename File"));
        auto* box = d.findChild<QComboBox*>(QStringLiteral("cbName"));
        EXPECT_EQ(box->currentText(), QStringLiteral("Questionnaire"));
        EXPECT_EQ(box->findText(QStringLiteral("Signed Questionnaire")), 1);
        auto* ext = d.findChild<QLineEdit*>(QStringLiteral("edtExt"));
        EXPECT_TRUE(ext->isReadOnly());
        EXPECT_EQ(ext->text(), QStringLiteral("txt"));
        // The typed name already ends in ".txt"; the expected friendlyName has the extension only
        // once.
        box->setEditText(QStringLiteral("Questionnaire 2024.txt"));
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return d.result();
    });
    client->RenamedSelectedNode();
    EXPECT_EQ(names(client->vstFiles()), QStringList{QStringLiteral("Questionnaire 2024.txt")});
    const QList<json> posted = bodiesOf("POST");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0]["friendlyName"], "Questionnaire 2024.txt")
        << "the bare new name, the extension once";
    EXPECT_EQ(client->GetSelectedFile().Name, QStringLiteral("Questionnaire 2024.txt"));
}

TEST_F(E2ePortalFolderOps, DeletingAFolderGoesChildrenFirst)
{
    // Below Clients: Brandt, Alice (2023), Greenleaf Bakery (Payroll), Okafor, Tomas.
    const QModelIndex clients = openFolder(QStringLiteral("Clients"));
    const qint32 clientsId = idOf(clients);
    openFolder(QStringLiteral("Brandt, Alice"), folderNode(QStringLiteral("Clients")));
    const qint32 brandtId =
        idOf(folderNode(QStringLiteral("Brandt, Alice"), folderNode(QStringLiteral("Clients"))));
    // Brandt has at least one share, so the later check that its shares are gone proves something.
    ASSERT_GE(session->GetSharesFromFolderArray(brandtId).size(), 1);
    const qint32 templatesId = idOf(folderNode(QStringLiteral("Templates")));
    client->selectionModel(PortalTree::Folders)
        ->setCurrentIndex(folderNode(QStringLiteral("Clients")),
                          QItemSelectionModel::ClearAndSelect);
    requests();

    // Answering No must send no request.
    test::messages().expect(
        QStringLiteral("delete the folder \"Clients\"?\n\nThis action will also remove all of its "
                       "contents and Shares."),
        IDNO, QStringLiteral("Confirm Folder Delete"));
    client->DeleteSelectedFolder();
    EXPECT_TRUE(requests().isEmpty());

    test::messages().expect(QStringLiteral("delete the folder \"Clients\"?"), IDYES,
                            QStringLiteral("Confirm Folder Delete"));
    // Looked up before the delete, because afterwards the folder is no longer in the session.
    const qint32 y2023Id = client->GetFolderFromArrayEx(brandtId, QStringLiteral("2023")).FileID;
    ASSERT_GT(y2023Id, 0);
    client->DeleteSelectedFolder(); // an error box would fail the test
    // Children go before their parent, depth first: "2023" before "Brandt, Alice", "Payroll"
    // before "Greenleaf Bakery", and "Clients" last of the six.
    QStringList deleting = progress.filter(QRegularExpression(QStringLiteral("^Deleting ")));
    EXPECT_EQ(deleting,
              (QStringList{"Deleting Sub Folder 2023", "Deleting Sub Folder Brandt, Alice",
                           "Deleting Sub Folder Payroll", "Deleting Sub Folder Greenleaf Bakery",
                           "Deleting Sub Folder Okafor, Tomas", "Deleting Folder Clients"}));
    QStringList deleted;
    // Each DELETE path ends in the id of the item deleted; every answer must be a success code
    // below 300.
    for (const json& r : emu->readLog().with("DELETE").entries()) {
        EXPECT_LT(r["status"].get<int>(), 300) << r["path"];
        const QString path = QString::fromStdString(r["path"]);
        deleted.append(path.mid(path.lastIndexOf(u'/') + 1));
    }
    // Six deletes: 2023, Brandt, Payroll, Greenleaf, Okafor and Clients itself.
    ASSERT_EQ(deleted.size(), 6);
    EXPECT_LT(deleted.indexOf(QString::number(y2023Id)),
              deleted.indexOf(QString::number(brandtId)));
    EXPECT_EQ(deleted.last(), QString::number(clientsId));
    // The emulator's stored state no longer mentions the nested folder anywhere.
    EXPECT_EQ(emu->state().dump().find("Okafor, Tomas"), std::string::npos)
        << "gone at the service";

    // The session and the lists lost the folder and everything below it.
    EXPECT_EQ(session->IndexOfFolder(clientsId), -1);
    EXPECT_EQ(session->IndexOfFolder(brandtId), -1);
    EXPECT_TRUE(session->GetSharesFromFolderArray(brandtId).isEmpty());
    // "Templates" and "Internal" are the top-level folders left; selection moves to "Templates".
    EXPECT_EQ(names(client->vstFolders()), (QStringList{"Templates", "Internal"}));
    EXPECT_EQ(client->GetSelectedFolder().FileID, templatesId) << "the next folder is selected";
}

TEST_F(E2ePortalFolderOps, DeletingFilesCountsAndSelectsTheNext)
{
    const QModelIndex templates = folderNode(QStringLiteral("Templates"));
    client->selectionModel(PortalTree::Folders)
        ->setCurrentIndex(templates, QItemSelectionModel::ClearAndSelect);
    // The five files of the seed, in name order; rows 0 to 2 below are Checklist.ini, Notes.txt
    // and Old.txt.
    ASSERT_EQ(names(client->vstFiles()), (QStringList{"Checklist.ini", "Notes.txt", "Old.txt",
                                                      "Spare.txt", "Welcome letter.txt"}));
    requests();

    selectFiles({0, 1, 2});
    // Answering No through DeleteSelectedNode must send no request.
    test::messages().expect(QStringLiteral("delete the selected 3 files?"), IDNO,
                            QStringLiteral("Confirm File Delete"));
    client->DeleteSelectedNode();
    EXPECT_TRUE(requests().isEmpty());

    // The file after the first selected one went too: the first file is selected.
    test::messages().expect(QStringLiteral("delete the selected 3 files?"), IDYES,
                            QStringLiteral("Confirm File Delete"));
    // Three DELETE requests are sent. "Spare.txt", now first in the list, becomes the selected
    // file.
    client->DeleteSelectedFiles();
    EXPECT_EQ(requestsOf(QStringLiteral("DELETE")).size(), 3);
    EXPECT_EQ(names(client->vstFiles()), (QStringList{"Spare.txt", "Welcome letter.txt"}));
    EXPECT_EQ(client->GetSelectedFile().Name, QStringLiteral("Spare.txt"));

    // Cancelled while the first of two goes: the second stays, and is selected.
    selectFiles({0, 1});
    // Cancel is triggered by the progress line of the first deletion. Its one DELETE is still sent
    // and "Spare.txt" goes; "Welcome letter.txt" is never deleted and ends up selected.
    cancelOn = QStringLiteral("Deleting File Spare.txt...");
    test::messages().expect(QStringLiteral("delete the selected 2 files?"), IDYES,
                            QStringLiteral("Confirm File Delete"));
    client->DeleteSelectedFiles();
    EXPECT_EQ(requestsOf(QStringLiteral("DELETE")).size(), 1);
    EXPECT_EQ(names(client->vstFiles()), QStringList{"Welcome letter.txt"});
    EXPECT_EQ(client->GetSelectedFile().Name, QStringLiteral("Welcome letter.txt"));

    // With one file selected, the question names the file instead of giving a count.
    cancelOn.reset();
    test::messages().expect(QStringLiteral("delete the file \"Welcome letter.txt\"?"), IDYES,
                            QStringLiteral("Confirm File Delete"));
    client->DeleteSelectedFiles();
    EXPECT_EQ(requestsOf(QStringLiteral("DELETE")).size(), 1);
    EXPECT_EQ(client->vstFiles()->rowCount(), 0);
}

TEST_F(E2ePortalFolderOps, TemplateFoldersInOrderBelowTheSelection)
{
    const QModelIndex clients = openFolder(QStringLiteral("Clients"));
    const qint32 clientsId = idOf(clients);
    client->selectionModel(PortalTree::Folders)
        ->setCurrentIndex(clients, QItemSelectionModel::ClearAndSelect);
    requests();
    // Cleared so the check on progress lines sees only this template.
    progress.clear();
    // "Okafor, Tomas" is known below Clients (any case): only its new sub-folder is made.
    test::messages().expect(QStringLiteral("Please enter a valid folder name\n\nBad:Name"), IDOK,
                            QStringLiteral("Invalid Name"));
    // A tab marks a child of the line above. "OKAFOR, TOMAS" matches the existing folder, so only
    // "Letters" is made under it. "Bad:Name" is refused with its name in the box, and its child
    // "Never" is never made.
    client->ApplyFolderTemplate(
        QStringLiteral("Tax\n\t2023\n\t2024\nOKAFOR, TOMAS\n\tLetters\nBad:Name\n\tNever\nAudit"));
    QStringList made;
    for (const json& b : bodiesOf("POST"))
        made.append(QString::fromStdString(b["friendlyName"]));
    // Siblings go in name order, as the template tree keeps them.
    EXPECT_EQ(made, (QStringList{"Audit", "Letters", "Tax", "2023", "2024"}));
    const json log = emu->requestLog();
    // The first POST goes to Clients' address, since Clients is the selected folder.
    EXPECT_EQ(QString::fromStdString(log[0]["path"]), kFiles + u'/' + QString::number(clientsId));
    // No empty entry, which would end the progress display, appears before the last "Audit" line.
    const qsizetype lastAdding = progress.lastIndexOf(QStringLiteral("Adding New Folder... Audit"));
    ASSERT_GE(lastAdding, 0);
    EXPECT_FALSE(progress.mid(0, lastAdding).contains(QString()))
        << "the progress stays up between folders";
    // Sorted, because this compares names only, not tree order.
    QStringList below = names(client->vstFolders(), folderNode(QStringLiteral("Clients")));
    below.sort();
    EXPECT_EQ(below,
              (QStringList{"Audit", "Brandt, Alice", "Greenleaf Bakery", "Okafor, Tomas", "Tax"}));
    // Lookup by "tax" finds "Tax", so the search ignores case. GetFullName joins names from the
    // top level with backslashes.
    const qint32 taxId = client->GetFolderFromArrayEx(clientsId, QStringLiteral("tax")).FileID;
    EXPECT_EQ(
        client->GetFullName(client->GetFolderFromArrayEx(taxId, QStringLiteral("2024")).FileID),
        QStringLiteral("Clients\\Tax\\2024"));

    // Cancel stops the walk on every level.
    requests();
    // Cancel at B's progress line leaves only A posted. C, a sibling of B, and D, a sibling of A,
    // are not made.
    cancelOn = QStringLiteral("Adding New Folder... B");
    client->ApplyFolderTemplate(QStringLiteral("A\n\tB\n\tC\nD"));
    QStringList bodies;
    for (const json& b : bodiesOf("POST"))
        bodies.append(QString::fromStdString(b["friendlyName"]));
    EXPECT_EQ(bodies, QStringList{"A"});
}

TEST_F(E2ePortalFolderOps, PortalPageOfTheSelection)
{
    // The account's page host is "harbourview." followed by the configured web domain.
    const QString site = QStringLiteral("https://harbourview.") + defaultPortalConfig().webDomain;
    client->selectionModel(PortalTree::Folders)->clearSelection();
    // With no folder selected, the page URL is the bare site.
    EXPECT_EQ(client->SelectedPortalPageUrl(false), site) << "no folder selected";
    const QModelIndex clients = openFolder(QStringLiteral("Clients"));
    const QModelIndex brandt = openFolder(QStringLiteral("Brandt, Alice"), clients);
    client->selectionModel(PortalTree::Folders)
        ->setCurrentIndex(brandt, QItemSelectionModel::ClearAndSelect);
    const TRecFile b = client->GetSelectedFolder();
    // A nested folder's URL name is its parent's URLName, a hyphen, then its own URLName. The page
    // URL puts that path, encoded, after "/main/files/".
    const QString folderPath = client->GetFolderFromArray(b.ParentID).URLName + u'-' + b.URLName;
    EXPECT_EQ(client->GetFullURLName(b.FileID, 0), folderPath);
    EXPECT_EQ(client->SelectedPortalPageUrl(false),
              site + QStringLiteral("/main/files/") + encodeUrlValue(folderPath));
    selectFiles({0});
    const TRecFile f = client->GetSelectedFile();
    // A file adds a hyphen and its own URLName to its folder's path.
    EXPECT_EQ(client->GetFullURLName(f.FileID, b.FileID), folderPath + u'-' + f.URLName);
    EXPECT_EQ(client->GetFileFromArray(b.FileID, f.FileID).Name, f.Name);

    // Reset so that opened counts only the launches from here on.
    test::shell().reset();
    EXPECT_TRUE(client->OpenSelectedInPortal(true));
    ASSERT_EQ(test::shell().opened.size(), 1);
    EXPECT_TRUE(test::shell().opened[0].startsWith(site + QStringLiteral("/main/files/")));

    // An account name that is no plain host label opens nothing.
    session->PortalAccount.Name = QStringLiteral("evil.example.org/x?");
    EXPECT_FALSE(client->OpenSelectedInPortal(false));
    EXPECT_EQ(test::shell().opened.size(), 1);

    // Unknown items: empty names; an unknown parent leaves the separator.
    EXPECT_EQ(client->GetFullURLName(999999, 0), QString());
    EXPECT_EQ(client->GetFullName(999999), QString());
}

} // namespace
} // namespace qs
