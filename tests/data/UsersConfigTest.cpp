// Users and groups in the shared folder, the configuration file, the
// product sections and branding.
#include "data/ItemFiles.h"
#include "data/core/BasicDataCoreAccess.h"
#include "data/core/ConfigFile.h"
#include "data/core/DataAppCore.h"
#include "data/core/Users.h"
#include "data/settings/Settings.h"

#include "frame/MyUtilsFiles.h"
#include "platform/Registry.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace qs {
namespace {

using namespace itemfiles;

// Builds a model for one user with a shared folder. It keeps the builder's core, whose sharedDir
// and noticesPosted the tests set and read, and the folders that hold the group and user item
// files.
class UsersGroups : public testing::Test {
protected:
    void SetUp() override
    {
        test::DataModelBuilder b;
        model = b.user(QStringLiteral("ann")).program(ProgramKind::Main).sharedDir().build();
        core = b.core();
        groupsDir = model->Groups().GetSettingsDir(true, false);
        usersDir = model->Users().GetSettingsDir(true, false);
    }

    std::unique_ptr<DataModel> model;
    BasicDataCoreAccess* core = nullptr;
    QString groupsDir;
    QString usersDir;
};

TEST_F(UsersGroups, EmptySharedFolderGetsSixteenGroups)
{
    TGroups& groups = model->Groups();
    groups.LoadGroups();
    // An empty shared folder gets all 16 slots, each with its own file. Group 1 is "All Users"
    // with status 0, the others are "<Group N>" placeholders with status 1, and the slot at
    // position g-1 holds ID g.
    ASSERT_EQ(groups.Count(), 16);
    for (int g = 1; g <= 16; ++g) {
        const TGroup* group = groups.GroupFromID(g);
        ASSERT_NE(group, nullptr) << g;
        EXPECT_EQ(groups.GetItem(g - 1), group);
        EXPECT_EQ(group->Name(),
                  g == 1 ? QStringLiteral("All Users") : QStringLiteral("<Group %1>").arg(g));
        EXPECT_EQ(group->StatusID(), g == 1 ? 0 : 1);
        EXPECT_TRUE(QFileInfo::exists(groupsDir + u'/' + ItemFileName(itGroup, g)));
    }
    // Group slots are never sorted and never announced.
    EXPECT_FALSE(groups.Sorted());
    EXPECT_EQ(core->noticesPosted, 0);

    // AddGroup takes the lowest free slot: ID 2 here, so NextGroup points at 3. Deleting puts the
    // placeholder name and status 1 back in the slot rather than shrinking the list.
    groups.AddGroup(QStringLiteral("Accounting"));
    EXPECT_EQ(groups.GroupFromID(2)->Name(), QStringLiteral("Accounting"));
    EXPECT_EQ(groups.NextGroup(), groups.GroupFromID(3));
    groups.DeleteItem(groups.GroupFromID(2));
    EXPECT_EQ(groups.Count(), 16);
    EXPECT_EQ(groups.GroupFromID(2)->Name(), QStringLiteral("<Group 2>"));
    EXPECT_EQ(groups.GroupFromID(2)->StatusID(), 1);

    // Adding G2..G16 fills all 15 slots other than group 1. NextGroup is then null, and a further
    // add leaves no group by that name (GetItemID 0).
    for (int g = 2; g <= 16; ++g)
        groups.AddGroup(QStringLiteral("G%1").arg(g));
    EXPECT_EQ(groups.NextGroup(), nullptr);
    groups.AddGroup(QStringLiteral("One too many"));
    EXPECT_EQ(groups.GetItemID(QStringLiteral("One too many")), 0);
}

// Another program saved group 3 after this one loaded the groups. A group
// keeps its slot, so this program's save writes nothing and says so; the
// group is read again, and the next save goes over the group as read anew,
// keeping the other program's change. A group file that is gone is made
// anew by the next save.
TEST_F(UsersGroups, AGroupAnotherProgramChangedIsReadAgainAndSavedOverNextTime)
{
    model->Groups().LoadGroups();
    // A second model on the same shared folder renames group 3 and saves its POL data to disk
    // behind the first model's back.
    std::unique_ptr<DataModel> other =
        test::DataModelBuilder().user(QStringLiteral("bob")).sharedDir().build();
    other->Groups().LoadGroups();
    other->Groups().GroupFromID(3)->SetName(QStringLiteral("Accounting"));
    other->Settings().POLData.DenyScanning = true;
    ASSERT_EQ(other->Settings().SaveGroupPOLData(3).kind, SaveOutcome::Kind::Saved);

    // Reads group 3 through a brand-new model, which shows what is on disk now.
    const auto stored = [] {
        std::unique_ptr<DataModel> fresh = test::DataModelBuilder().sharedDir().build();
        fresh->Groups().LoadGroups();
        return fresh->Groups().GroupFromID(3)->Data();
    };
    const QString file = groupsDir + u'/' + ItemFileName(itGroup, 3);
    TSettings& settings = model->Settings();
    settings.COMData.DateFormatsText = QStringLiteral("yy");
    // The first save sees the file changed, so it writes nothing ("yy" is not stored), refreshes
    // group 3 from disk (name and POL text), and names the group as it is on disk.
    SaveOutcome outcome = settings.SaveGroupCOMData(3);
    EXPECT_EQ(outcome.kind, SaveOutcome::Kind::Changed);
    // Named as it is now.
    EXPECT_EQ(outcome.name, QStringLiteral("Accounting"));
    EXPECT_EQ(outcome.file, file);
    EXPECT_FALSE(stored().COMDataText.contains(QStringLiteral("yy")));
    const TGroup* group = model->Groups().GroupFromID(3);
    EXPECT_EQ(group->Name(), QStringLiteral("Accounting"));
    EXPECT_EQ(model->Groups().GetItemID(QStringLiteral("Accounting")), 3);
    EXPECT_EQ(group->Data().POLDataText, stored().POLDataText);

    EXPECT_EQ(settings.SaveGroupCOMData(3).kind, SaveOutcome::Kind::Saved);
    TRecGroup now = stored();
    EXPECT_EQ(now.Name, QStringLiteral("Accounting"));
    EXPECT_TRUE(now.COMDataText.contains(QStringLiteral("\r\nyy\r\n")))
        << now.COMDataText.toStdString();
    EXPECT_TRUE(now.POLDataText.contains(QStringLiteral("DenyScanning=1")));

    // With the file gone, the save reports Deleted and does not write. The save after that makes
    // the file anew with the current settings and the name read earlier.
    ASSERT_TRUE(QFile::remove(file));
    settings.COMData.DateFormatsText = QStringLiteral("mm");
    EXPECT_EQ(settings.SaveGroupCOMData(3).kind, SaveOutcome::Kind::Deleted);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(settings.SaveGroupCOMData(3).kind, SaveOutcome::Kind::Saved);
    now = stored();
    EXPECT_TRUE(now.COMDataText.contains(QStringLiteral("\r\nmm\r\n")));
    EXPECT_EQ(now.Name, QStringLiteral("Accounting"));
}

TEST_F(UsersGroups, GroupFilesAndUserMembership)
{
    const QString comData =
        QStringLiteral("[COMData]\r\nUseDates=1\r\n\r\n[DateFormats]\r\nyyyy\r\n");
    // The file names group 1 "Everybody", yet it loads as "All Users": group 1's name comes from
    // the program, not the file.
    writeItem(groupsDir, itGroup, 1, itemText(itGroup, 1, QStringLiteral("Everybody")), baseTime());
    // Group 2's file is missing; group 5 holds settings.
    writeItem(groupsDir, itGroup, 5,
              itemText(itGroup, 5, QStringLiteral("Legal"), 0,
                       {QString(), comData, "[POLData]", "DenyShred=1"}),
              baseTime());
    // The number after the name is a group bit mask, bit k-1 standing for group k. 21 = 1+4+16
    // gives groups 1, 3 and 5. The add below turns group 4 into 8, and group 1's bit is always
    // set.
    writeItem(usersDir, itUser, 1, itemText(itUser, 1, QStringLiteral("Ann"), 21), baseTime());
    writeItem(usersDir, itUser, 2, itemText(itUser, 2, QStringLiteral("bob"), 1), baseTime());

    TGroups& groups = model->Groups();
    groups.LoadGroups();
    EXPECT_EQ(groups.GroupFromID(1)->Name(), QStringLiteral("All Users"));
    const TGroup* legal = groups.GroupFromID(5);
    ASSERT_NE(legal, nullptr);
    EXPECT_EQ(legal->Name(), QStringLiteral("Legal"));
    EXPECT_TRUE(legal->Data().COMDataText.contains(QStringLiteral("[DateFormats]\r\nyyyy")));
    // The missing file's slot was filled, but by ID, not by position.
    EXPECT_EQ(groups.Count(), 16);
    EXPECT_NE(groups.GetItem(4), legal);

    TUsers& users = model->Users();
    users.LoadUsers();
    EXPECT_EQ(model->UserGroupIDs(), (TGroupIDArray{1, 3, 5}));
    // Among groups 1, 3 and 5, the active group here is 5.
    EXPECT_EQ(model->ActiveGroupID(), 5);
    // User names are matched regardless of case, and an unknown user still belongs to group 1.
    EXPECT_EQ(users.GetGroupIDs(QStringLiteral("BOB")), (TGroupIDArray{1}));
    EXPECT_EQ(users.GetGroupIDs(QStringLiteral("nobody")), (TGroupIDArray{1}));
    EXPECT_EQ(groups.GetGroupNames(), QStringLiteral("All Users, <Group 3>, Legal"));

    // GetGroupNames follows the model's current group IDs, so switching to the second user's {1}
    // leaves only "All Users".
    model->SetUserGroupIDs(users.GetGroupIDs(QStringLiteral("bob")));
    EXPECT_EQ(groups.GetGroupNames(), QStringLiteral("All Users"));

    TUser* carl = users.AddUser(QStringLiteral("carl"), 4);
    ASSERT_NE(carl, nullptr);
    EXPECT_TRUE(carl->Shared);
    EXPECT_EQ(carl->TagID(), 1 | 8);
    // Adding a user posts one notice, unlike the group changes above, which post none.
    EXPECT_EQ(core->noticesPosted, 1);
    // A negative group gives only group 1's bit, and the user's file is still written.
    TUser* dana = users.AddUser(QStringLiteral("dana"), -3);
    ASSERT_NE(dana, nullptr);
    EXPECT_EQ(dana->TagID(), 1);
    EXPECT_TRUE(QFileInfo::exists(dana->GetDataFileName()));
}

TEST_F(UsersGroups, NoSharedFolderNoGroups)
{
    // A shared folder of spaces only counts as none: no groups load, and the user falls back to
    // group 1.
    core->sharedDir = QStringLiteral("   ");
    model->Groups().LoadGroups();
    EXPECT_EQ(model->Groups().Count(), 0);
    model->Users().LoadUsers();
    EXPECT_EQ(model->UserGroupIDs(), (TGroupIDArray{1}));
    EXPECT_EQ(model->ActiveGroupID(), 1);
    EXPECT_EQ(model->Groups().GetGroupNames(), QStringLiteral("All Users"));
}

TEST(ConfigFile, GeneralAndProductSections)
{
    const QString root = test::tempPath(QStringLiteral("data"));
    // The file is QSKey.ini under the data root. A new object on a fresh root has no shared
    // folder, and sharing is not disabled.
    TConfigFile config(root);
    EXPECT_TRUE(config.FileName().endsWith(QStringLiteral("/data/QSKey.ini")));
    EXPECT_TRUE(config.SharedDir().isEmpty());
    EXPECT_FALSE(config.SharedDisabled());
    config.SetSharedDir(QStringLiteral("/srv/office"));
    config.SetSharedDisabled(true);
    config.SetPartnerID(QStringLiteral("12"));
    config.SetComputerName();
    EXPECT_FALSE(config.ComputerName().isEmpty());

    DataModel model(test::DataModelBuilder().dataRoot(root).services());
    TAppCore app(model, appVellConvert);
    EXPECT_EQ(app.Section, QStringLiteral("VellConvert"));
    app.SetVersion(QStringLiteral("9.1"));
    // Another object on the same file sees every change.
    TConfigFile other(root);
    EXPECT_EQ(other.SharedDir(), QStringLiteral("/srv/office"));
    EXPECT_TRUE(other.SharedDisabled());
    EXPECT_EQ(other.PartnerID(), QStringLiteral("12"));
    EXPECT_EQ(other.Get_Version(QStringLiteral("VellConvert")), QStringLiteral("9.1"));
    EXPECT_TRUE(other.Get_Version(QStringLiteral("Quillstack")).isEmpty());
    other.WriteString(QStringLiteral("VellConvert"), QStringLiteral("CustomIndexPath"),
                      QStringLiteral("/idx"));
    EXPECT_EQ(app.GetCustomIndexPath(), QStringLiteral("/idx"));
    EXPECT_EQ(AppTypeSection(appQuillstack), QStringLiteral("Quillstack"));
    EXPECT_EQ(AppTypeSection(appNone), QStringLiteral("None"));
}

TEST(Branding, NamesAndShortNames)
{
    DataModel model(test::DataModelBuilder().services());
    // Without registry values, both products use their default names.
    const TBrandingCore suite(model, appQuillstack);
    const TBrandingCore converter(model, appVellConvert);
    EXPECT_EQ(suite.ProductName(), QStringLiteral("Quillstack"));
    EXPECT_EQ(suite.ShortName(), QStringLiteral("Quillstack"));
    EXPECT_EQ(suite.GetStr(brCompany), QStringLiteral("Tavrel Technologies"));
    EXPECT_TRUE(suite.GetStr(brHomeURL).isEmpty());
    EXPECT_EQ(converter.ShortName(), QStringLiteral("VellConvert"));

    struct Case {
        TAppType app;
        const char* product;
        const char* shortName;
    };
    const Case cases[] = {
        {appQuillstack, "Example Quillstack Suite", "Quillstack"},
        {appQuillstack, "Quillstack", "Quillstack"},
        {appQuillstack, "MyQuillstack", "MyQuillstack"},
        {appQuillstack, "Example quillstack", "Quillstack"},
        {appQuillstack, "Example Docs", "Example Docs"},
        {appQuillstack, "   ", "Quillstack"},
        {appVellConvert, "Acme VellConvert Pro", "VellConvert"},
        {appVellConvert, "Acme Quillstack", "Acme Quillstack"},
    };
    // The short name is the product's own base name when that appears as a separate word, in any
    // case, in the branding ProductName, and the whole ProductName otherwise. So "MyQuillstack"
    // stays whole, "Example quillstack" gives "Quillstack", and a blank name falls back to the
    // default. Each app reads its own branding key.
    for (const Case& c : cases) {
        const QString key = c.app == appVellConvert
                                ? QStringLiteral("Software\\Quillstack\\CvtBranding")
                                : QStringLiteral("Software\\Quillstack\\Branding");
        ASSERT_TRUE(registry().writeValue(HKEY_LOCAL_MACHINE, key, QStringLiteral("ProductName"),
                                          RegValue::string(QString::fromUtf8(c.product))));
        EXPECT_EQ(TBrandingCore(model, c.app).ShortName(), QString::fromUtf8(c.shortName))
            << c.product;
    }
    // Written after the suite object was made, yet GetStr sees it, with the spaces around it
    // trimmed.
    ASSERT_TRUE(registry().writeValue(
        HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Quillstack\\Branding"),
        QStringLiteral("SupportURL"), RegValue::string(QStringLiteral(" https://help.example "))));
    EXPECT_EQ(suite.GetStr(brSupportURL), QStringLiteral("https://help.example"));
}

} // namespace
} // namespace qs
