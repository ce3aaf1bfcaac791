// The settings object: files of a fresh user, the group merge of common
// settings and policy switches, what is saved back, the admin program and
// the vendor password.
#include "data/settings/Settings.h"
#include "data/core/BasicDataCoreAccess.h"
#include "data/core/Users.h"
#include "data/settings/SettingsText.h"

#include "frame/MyUtilsFiles.h"
#include "platform/StringList.h"
#include "support/LogCapture.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace qs {
namespace {

// Returns an empty string when TryLoadTextFile fails, so a missing file reads like an empty one
// and the content checks fail instead of the test stopping.
QString fileText(const QString& path)
{
    QString text;
    return TryLoadTextFile(path, text) ? text : QString();
}

// Parses the whole saved text with StringList and looks up one key, so checks depend on a key's
// value and not on key order or line layout.
QString valueIn(const QString& text, const QString& key)
{
    return StringList::fromText(text).value(key);
}

class SettingsTest : public testing::Test {
protected:
    // Each test starts from a main-program model for user ann; tests that need another program
    // kind, or a second load from disk, call build again.
    void SetUp() override { build(ProgramKind::Main); }

    // Replaces the model and takes core from the same builder, so changes made to core before a
    // rebuild are lost and must be made again, as the first test does with sharedDir.
    void build(ProgramKind kind)
    {
        model.reset();
        test::DataModelBuilder b;
        model = b.user(QStringLiteral("ann")).program(kind).dpi(96).sharedDir().build();
        core = b.core();
    }

    // Path of a user settings file under the model's data root; for example, "POLData.ini" gives
    // dataRoot + "/Settings/POLData.ini".
    QString settingsFile(const QString& name) const
    {
        return model->dataRoot() + QStringLiteral("/Settings/") + name;
    }

    // Group g holds common settings (HasData=1 plus the given lines) and
    // policy lines; groups are loaded first.
    void setGroup(int g, const QString& comLines, const QString& polLines)
    {
        // Groups are loaded only when none are there yet, so a second setGroup call does not call
        // LoadGroups again.
        if (model->Groups().Count() == 0)
            model->Groups().LoadGroups();
        TGroup* group = model->Groups().GroupFromID(g);
        // In this void helper a failed ASSERT returns only from the helper, and the calling test
        // goes on.
        ASSERT_NE(group, nullptr);
        // HasData=1 is always written because a group without common settings does not count for
        // the policy merge, as the policy test shows.
        group->Data().COMDataText = QStringLiteral("[COMData]\r\nHasData=1\r\n") + comLines;
        group->Data().POLDataText = QStringLiteral("[POLData]\r\n") + polLines;
    }

    std::unique_ptr<DataModel> model;
    BasicDataCoreAccess* core = nullptr;
};

TEST_F(SettingsTest, FreshUserGetsDefaultFilesThatReadBackUnchanged)
{
    // With no shared folder the ADMData file has no name, which is checked below.
    core->sharedDir.clear();
    model->SetUserGroupIDs({1});
    TSettings& settings = model->Settings();
    settings.LoadAllUserSettings(false);

    EXPECT_EQ(settings.POLData, TPOLData{});
    const QString pol = fileText(settingsFile(QStringLiteral("POLData.ini")));
    // The POL file starts with its header and first key, and no switch in it is on.
    EXPECT_TRUE(pol.startsWith(QStringLiteral("[POLData]\r\nDenySharedDirEdit=0\r\n")));
    EXPECT_FALSE(pol.contains(QStringLiteral("=1")));
    EXPECT_EQ(
        valueIn(fileText(settingsFile(QStringLiteral("COMData.ini"))), QStringLiteral("HasData")),
        QStringLiteral("1"));
    EXPECT_EQ(settings.COMData.RecyclePath, QStringLiteral("."));
    for (const char* name :
         {"COMData.ini", "HUBData.ini", "SAOData.ini", "CVTData.ini", "POLData.ini"})
        EXPECT_TRUE(QFileInfo(settingsFile(QString::fromLatin1(name))).isFile()) << name;
    // ADMData belongs to the shared folder, which is not set.
    EXPECT_TRUE(settings.GetSettingsFileName(itADMData).isEmpty());

    // Each file's bytes are kept as hex so the second load can be compared byte for byte.
    QStringList before;
    for (const char* name :
         {"COMData.ini", "HUBData.ini", "SAOData.ini", "CVTData.ini", "POLData.ini"})
        before << QString::fromLatin1(
            test::readFile(settingsFile(QString::fromLatin1(name))).toHex());
    build(ProgramKind::Main);
    // build made a new core, so the shared folder is cleared again.
    core->sharedDir.clear();
    model->SetUserGroupIDs({1});
    model->Settings().LoadAllUserSettings(false);
    EXPECT_TRUE(model->Settings().COMData.HasData);
    QStringList after;
    for (const char* name :
         {"COMData.ini", "HUBData.ini", "SAOData.ini", "CVTData.ini", "POLData.ini"})
        after << QString::fromLatin1(
            test::readFile(settingsFile(QString::fromLatin1(name))).toHex());
    // Loading an existing user again leaves all five files exactly as the first load wrote them.
    EXPECT_EQ(after, before);
}

TEST_F(SettingsTest, PolicyOfGroupsOneThreeAndFive)
{
    setGroup(1, {}, QStringLiteral("DenyPortal=1\r\nDenyShred=1\r\n"));
    setGroup(3, {}, QStringLiteral("DenyShred=1\r\nDenyEmail=1\r\nDenyZip=1\r\n"));
    setGroup(5, {}, QStringLiteral("DenyShred=1\r\nDenyEmail=0\r\nDenyZip=1\r\n"));
    // With groups 3 and 5 counting, group 1 is set aside and a switch ends on only where every
    // counted group denies it: DenyShred and DenyZip are 1 in both, while DenyEmail is 1 in group
    // 3 but 0 in group 5, so it ends off.
    model->SetUserGroupIDs({1, 3, 5});
    // The user's own file never decides a switch.
    ASSERT_FALSE(test::writeFile(QStringLiteral("data/Settings/POLData.ini"),
                                 "[POLData]\r\nDenyInbox=1\r\nDenyShred=0\r\n")
                     .isEmpty());

    TSettings& settings = model->Settings();
    settings.LoadSettings(itPOLData);
    EXPECT_FALSE(settings.POLData.DenyPortal); // group 1 is discarded
    EXPECT_TRUE(settings.POLData.DenyShred);   // denied by 3 and 5
    EXPECT_TRUE(settings.POLData.DenyZip);
    EXPECT_FALSE(settings.POLData.DenyEmail); // group 5 lifts it
    EXPECT_FALSE(settings.POLData.DenyInbox);

    // Saving writes the local file's own values, not the merged policy.
    settings.SaveSettings(itPOLData);
    const QString saved = fileText(settingsFile(QStringLiteral("POLData.ini")));
    EXPECT_EQ(valueIn(saved, QStringLiteral("DenyInbox")), QStringLiteral("1"));
    EXPECT_EQ(valueIn(saved, QStringLiteral("DenyShred")), QStringLiteral("0"));
    // DenyZip is saved as 0 although the merged policy has it on.
    EXPECT_EQ(valueIn(saved, QStringLiteral("DenyZip")), QStringLiteral("0"));

    // Only group 1: its policy applies.
    model->SetUserGroupIDs({1});
    // With group 1 as the only group, its DenyPortal applies and DenyZip, which only groups 3 and
    // 5 set, stays off.
    settings.LoadSettings(itPOLData);
    EXPECT_TRUE(settings.POLData.DenyPortal);
    EXPECT_FALSE(settings.POLData.DenyZip);

    // A group without common settings does not count: group 1's policy
    // stays, and group 5, the third entry, can only lift its denies.
    model->Groups().GroupFromID(3)->Data().COMDataText.clear();
    model->SetUserGroupIDs({1, 3, 5});
    settings.LoadSettings(itPOLData);
    EXPECT_FALSE(settings.POLData.DenyPortal);
    EXPECT_TRUE(settings.POLData.DenyShred);
    EXPECT_FALSE(settings.POLData.DenyZip);
}

TEST_F(SettingsTest, ForcedValuesApplyButAreNotSavedBack)
{
    // Group 5 forces a recycle path, a separators path made only of blanks, and its date format
    // list; StartupMode is given but not forced.
    setGroup(5,
             QStringLiteral("ForceRecyclePath=1\r\nRecyclePath=/srv/recycle\r\n"
                            "ForceSeparatorsPath=1\r\nSeparatorsPath=   \r\nSeparatorsUsePath=1\r\n"
                            "ForceDateFormats=1\r\nStartupMode=4\r\n\r\n[DateFormats]\r\nyyyy\r\n"),
             {});
    model->SetUserGroupIDs({1, 5});
    // The user's own file has its own RecyclePath and StartupMode and no date format block.
    ASSERT_FALSE(
        test::writeFile(QStringLiteral("data/Settings/COMData.ini"),
                        "[COMData]\r\nHasData=1\r\nRecyclePath=/home/ann/bin\r\nStartupMode=2\r\n")
            .isEmpty());

    TSettings& settings = model->Settings();
    settings.LoadSettings(itCOMData);
    EXPECT_EQ(settings.COMData.RecyclePath, QStringLiteral("/srv/recycle"));
    EXPECT_TRUE(settings.COMData.ForceRecyclePath);
    // The forced date format block replaces the user's list in memory.
    EXPECT_EQ(settings.COMData.DateFormatsText, QStringLiteral("yyyy"));
    // A forced separators path that trims to nothing is not forced.
    EXPECT_FALSE(settings.COMData.ForceSeparatorsPath);
    EXPECT_FALSE(settings.COMData.SeparatorsUsePath);
    // Values the group does not force stay the user's.
    EXPECT_EQ(settings.COMData.StartupMode, 2);

    // An unforced change, made to show that the user's own edits still reach the file.
    settings.COMData.SearchLimit = 77;
    settings.SaveSettings(itCOMData);
    const QString saved = fileText(settingsFile(QStringLiteral("COMData.ini")));
    // The file gets the user's own path and an unforced flag, not the group's forced values.
    EXPECT_EQ(valueIn(saved, QStringLiteral("RecyclePath")), QStringLiteral("/home/ann/bin"));
    EXPECT_EQ(valueIn(saved, QStringLiteral("ForceRecyclePath")), QStringLiteral("0"));
    EXPECT_EQ(valueIn(saved, QStringLiteral("SearchLimit")), QStringLiteral("77"));
    // The user's file had no date format block, so the default list, starting yyyy-mm-dd, is saved
    // and not the forced yyyy.
    EXPECT_TRUE(saved.contains(QStringLiteral("[DateFormats]\r\nyyyy-mm-dd\r\n")));
    // In memory the forced value stays.
    EXPECT_EQ(settings.COMData.RecyclePath, QStringLiteral("/srv/recycle"));
}

TEST_F(SettingsTest, AdministratorExemptionAndDisabledSharing)
{
    setGroup(
        5,
        QStringLiteral("EnableAllForAdmin=1\r\nForceRecyclePath=1\r\nRecyclePath=/srv/recycle\r\n"),
        QStringLiteral("DenyShred=1\r\n"));
    model->SetUserGroupIDs({1, 5});
    // With EnableAllForAdmin in the group and an admin user, neither the forced path nor the deny
    // applies: RecyclePath keeps its default ".".
    core->admin = true;
    TSettings& settings = model->Settings();
    settings.LoadSettings(itCOMData);
    settings.LoadSettings(itPOLData);
    EXPECT_EQ(settings.COMData.RecyclePath, QStringLiteral("."));
    EXPECT_FALSE(settings.POLData.DenyShred);

    // The same group settings apply once the user is not an admin.
    core->admin = false;
    settings.LoadSettings(itCOMData);
    settings.LoadSettings(itPOLData);
    EXPECT_EQ(settings.COMData.RecyclePath, QStringLiteral("/srv/recycle"));
    EXPECT_TRUE(settings.POLData.DenyShred);

    // With sharing off nothing of the groups applies.
    core->sharedDisabled = true;
    settings.LoadSettings(itCOMData);
    settings.LoadSettings(itPOLData);
    EXPECT_EQ(settings.COMData.RecyclePath, QStringLiteral("."));
    EXPECT_FALSE(settings.POLData.DenyShred);
}

// The user has no COMData file, so loading takes HasData and StartupMode from group 3.
TEST_F(SettingsTest, WithoutOwnSettingsTheGroupsBecomeTheUsers)
{
    setGroup(3,
             QStringLiteral("StartupMode=4\r\nForceRecyclePath=1\r\nRecyclePath=/srv/recycle\r\n"),
             {});
    model->SetUserGroupIDs({1, 3});
    TSettings& settings = model->Settings();
    settings.LoadSettings(itCOMData);
    EXPECT_TRUE(settings.COMData.HasData);
    EXPECT_EQ(settings.COMData.StartupMode, 4);
    EXPECT_EQ(settings.COMData.RecyclePath, QStringLiteral("/srv/recycle"));
    // Only LoadSettings ran, so loading itself wrote the user's file.
    const QString saved = fileText(settingsFile(QStringLiteral("COMData.ini")));
    EXPECT_EQ(valueIn(saved, QStringLiteral("StartupMode")), QStringLiteral("4"));
    // The forced value is not the user's own: the default goes to the file.
    EXPECT_EQ(valueIn(saved, QStringLiteral("RecyclePath")), QStringLiteral("."));
    EXPECT_EQ(valueIn(saved, QStringLiteral("ForceRecyclePath")), QStringLiteral("0"));
}

// The group data are saved to group 3 and then read back in a rebuilt model, so the check reads
// the group's stored data and not the earlier memory.
TEST_F(SettingsTest, GroupSettingsAreSavedIntoTheGroupFile)
{
    model->Groups().LoadGroups();
    TSettings& settings = model->Settings();
    settings.COMData.StartupMode = 6;
    settings.POLData.DenyZip = true;
    settings.SaveGroupCOMData(3);
    settings.SaveGroupPOLData(3);

    build(ProgramKind::Main);
    model->Groups().LoadGroups();
    TCOMData g;
    // LoadGroupCOMData fills the record passed to it, while LoadGroupPOLData below writes into
    // Settings().POLData.
    model->Settings().LoadGroupCOMData(3, &g);
    EXPECT_TRUE(g.HasData);
    EXPECT_EQ(g.StartupMode, 6);
    model->Settings().LoadGroupPOLData(3);
    EXPECT_TRUE(model->Settings().POLData.DenyZip);
}

TEST_F(SettingsTest, AdminProgramKeepsOnlyAdmData)
{
    // The admin program has no COMData file name, so saving COMData creates no file, while ADMData
    // lives in the shared folder.
    build(ProgramKind::Admin);
    TSettings& settings = model->Settings();
    EXPECT_TRUE(settings.GetSettingsFileName(itCOMData).isEmpty());
    settings.SaveSettings(itCOMData);
    EXPECT_FALSE(QFileInfo::exists(settingsFile(QStringLiteral("COMData.ini"))));
    EXPECT_EQ(settings.GetSettingsFileName(itADMData),
              core->sharedDir + QStringLiteral("/Settings/ADMData.ini"));
}

TEST_F(SettingsTest, VendorPasswordMovesIntoTheCredentialStore)
{
    const QString adm = QStringLiteral("shared/Settings/ADMData.ini");
    // The ADM file holds the vendor password as plain text.
    test::writeFile(adm, "[ADMData]\r\nTransInterval=20\r\nRCVendorPassword=old secret\r\n");
    // With the credential store off, loading keeps the password in the file as well as in memory.
    test::credentials().setAvailable(false);
    model->Settings().LoadSettings(itADMData);
    // Without a store the file keeps the only copy.
    EXPECT_EQ(model->Settings().ADMData.RCVendorPassword, QStringLiteral("old secret"));
    EXPECT_TRUE(fileText(test::tempRoot() + u'/' + adm).contains(QStringLiteral("old secret")));

    test::credentials().setAvailable(true);
    // With the store on, a fresh load moves the password into the store and rewrites the file
    // without it, keeping TransInterval.
    build(ProgramKind::Main);
    model->Settings().LoadSettings(itADMData);
    TADMData& a = model->Settings().ADMData;
    EXPECT_EQ(a.RCVendorPassword, QStringLiteral("old secret"));
    EXPECT_EQ(a.TransInterval, 20);
    EXPECT_EQ(test::credentials().read(TSettings::VendorPasswordKey()),
              QStringLiteral("old secret"));
    const QString after = fileText(test::tempRoot() + u'/' + adm);
    EXPECT_FALSE(after.contains(QStringLiteral("old secret")));
    EXPECT_EQ(valueIn(after, QStringLiteral("TransInterval")), QStringLiteral("20"));

    a.RCVendorPassword = QStringLiteral("new");
    model->Settings().SaveSettings(itADMData);
    build(ProgramKind::Main);
    // LoadSettingsEx gets back the newly saved password, although the file does not contain it.
    model->Settings().LoadSettingsEx(itADMData);
    EXPECT_EQ(model->Settings().ADMData.RCVendorPassword, QStringLiteral("new"));
    EXPECT_FALSE(fileText(test::tempRoot() + u'/' + adm).contains(QStringLiteral("new")));
}

// Two programs with the settings loaded each change other keys and save:
// the file keeps both, since a save writes only what it changed over the
// file as it is then; of one key the later save wins. A list goes whole.
TEST_F(SettingsTest, SavesOfTwoProgramsKeepEachOthersKeys)
{
    TSettings& first = model->Settings();
    first.LoadAllUserSettings(false);
    auto otherModel = test::DataModelBuilder()
                          .user(QStringLiteral("ann"))
                          .program(ProgramKind::Main)
                          .dpi(96)
                          .sharedDir()
                          .build();
    TSettings& second = otherModel->Settings();
    // A second model for the same user stands for a second program with the same files loaded.
    second.LoadAllUserSettings(false);

    first.COMData.CabRootPath = QStringLiteral("/srv/cabinets");
    first.HUBData.WindowState = 2;
    ASSERT_TRUE(first.SaveSettings(itCOMData));
    ASSERT_TRUE(first.SaveSettings(itHUBData));
    second.COMData.IndexRootPath = QStringLiteral("/srv/indexes");
    // A whole list, to check that one program's save does not drop a list written by the other.
    second.COMData.BarCodesText = QStringLiteral("BT_QRCode");
    second.HUBData.AppWidth = 1234;
    ASSERT_TRUE(second.SaveSettings(itCOMData));
    ASSERT_TRUE(second.SaveSettings(itHUBData));
    first.COMData.DateFormatsText = QStringLiteral("yyyy");
    // IndexRootPath was also saved by the second program; this later save must win.
    first.COMData.IndexRootPath = QStringLiteral("/srv/later");
    ASSERT_TRUE(first.SaveSettings(itCOMData));

    build(ProgramKind::Main);
    TSettings& fresh = model->Settings();
    fresh.LoadAllUserSettings(false);
    EXPECT_EQ(fresh.COMData.CabRootPath, QStringLiteral("/srv/cabinets"));
    EXPECT_EQ(fresh.COMData.IndexRootPath, QStringLiteral("/srv/later"));
    EXPECT_EQ(fresh.COMData.BarCodesText, QStringLiteral("BT_QRCode"));
    EXPECT_EQ(fresh.COMData.DateFormatsText, QStringLiteral("yyyy"));
    EXPECT_EQ(fresh.HUBData.WindowState, 2);
    EXPECT_EQ(fresh.HUBData.AppWidth, 1234);
}

TEST_F(SettingsTest, AVendorPasswordTheStoreRefusesIsLogged)
{
    // Captures the warnings logged under the "qs.data" category.
    test::LogCapture log("qs.data");
    model->Settings().ADMData.RCVendorPassword = QStringLiteral("vendor-Pw1");
    test::credentials().setAvailable(false);
    model->Settings().SaveSettings(itADMData);
    // The refused password gives exactly one warning, and no warning may contain the password
    // text.
    EXPECT_EQ(log.warnings().filter(QStringLiteral("vendor password not saved")).size(), 1)
        << log.warnings().join(u'\n').toStdString();
    for (const QString& w : log.warnings())
        EXPECT_FALSE(w.contains(QStringLiteral("vendor-Pw1"))) << w.toStdString();
}

} // namespace
} // namespace qs
