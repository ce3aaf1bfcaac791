/*
 * Tests how the data root is picked from machine-hive switches and host folders, and what is
 * derived from it: sub-folders, install paths, the custom settings record, shared stamps and
 * program-name checks. Each case builds its files under test::tempRoot(), and root() turns the
 * expected relative path into the absolute one. The data root, the install root and the custom
 * settings are each kept after their first read, so ClearAppCoreEnvironmentCaches() must run
 * before a case that changes what they depend on. Tests that do not clear the caches expect the
 * default "common/Quillstack", so they rely on starting with no switches set and nothing cached.
 */
#include "frame/AppCoreEnvironment.h"
#include "frame/IniFileEx.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsRegistry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

using namespace qs;

namespace {

// Registry key that holds the switches and InstallRoot; the install-root test writes it under both
// hives to show only the machine hive is read.
const QString kKey = QStringLiteral("Software\\Quillstack");

// Writes a switch as a 4-byte value under the machine hive. A negative value deletes it instead,
// so "value missing" can be one row of a table.
void setSwitch(const char* name, int value) // value < 0 removes it
{
    if (value < 0)
        RegDeleteValue(HKEY_LOCAL_MACHINE, kKey, QString::fromLatin1(name));
    else
        ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, kKey, QString::fromLatin1(name), value, 4));
}

// Absolute path under the test root, e.g. root("common/Quillstack") is tempRoot() +
// "/common/Quillstack". Expectations use it so they do not depend on where the temp root lies.
QString root(const char* relative)
{
    return test::tempRoot() + u'/' + QString::fromUtf8(relative);
}

} // namespace

TEST(AppCoreEnvironment, DataRootFollowsTheSwitchesAndFallsBackToTheDriveRoot)
{
    // Worked rows: IsCurrentUser=1 gives the user folder, and 2 does not. HasRoamingProfile=1
    // gives the user folder only when QSKey.ini already sits in the common data folder, and 2 does
    // not. A missing host folder falls back to "sysdrive/Quillstack".
    const struct {
        int isCurrentUser;  // -1: value missing
        int roaming;        // -1: value missing
        bool commonKeyFile; // "QSKey.ini" in the common data folder
        bool userAppDataGone;
        bool commonAppDataGone;
        const char* expected;
    } cases[] = {
        {-1, -1, false, false, false, "common/Quillstack"},
        {1, 0, false, false, false, "user/appdata/Quillstack"},
        {2, -1, false, false, false, "common/Quillstack"}, // only 1 counts
        {-1, 1, false, false, false, "common/Quillstack"}, // roaming needs the common key file
        {-1, 1, true, false, false, "user/appdata/Quillstack"},
        {0, 2, true, false, false, "common/Quillstack"},
        {1, -1, false, true, false, "sysdrive/Quillstack"},
        {-1, -1, false, false, true, "sysdrive/Quillstack"},
    };
    for (const auto& c : cases) {
        // The label goes to SCOPED_TRACE, so a failed expectation names the switches and folders
        // of its row.
        const QString label = QStringLiteral("case IsCurrentUser=%1 roaming=%2 key=%3 gone=%4/%5")
                                  .arg(c.isCurrentUser)
                                  .arg(c.roaming)
                                  .arg(c.commonKeyFile)
                                  .arg(c.userAppDataGone)
                                  .arg(c.commonAppDataGone);
        SCOPED_TRACE(label.toStdString());
        // Each case starts from the two host folders and nothing below them.
        for (const char* folder : {"common", "user/appdata", "sysdrive"}) {
            // Removing and recreating drops the Quillstack folder, and any key file, that the
            // previous row created. Without this, the later rows would start from an earlier row's
            // leftovers.
            QDir(root(folder)).removeRecursively();
            QDir().mkpath(root(folder));
        }
        setSwitch("IsCurrentUser", c.isCurrentUser);
        setSwitch("HasRoamingProfile", c.roaming);
        // The key file goes in after the reset, so only rows with the flag have it when the root
        // is resolved.
        if (c.commonKeyFile)
            test::writeFile(QStringLiteral("common/Quillstack/QSKey.ini"), "[Key]\r\n");
        // A host folder is removed after the reset. This makes the lookup fall back, whatever the
        // switches say.
        if (c.userAppDataGone)
            QDir(root("user/appdata")).removeRecursively();
        if (c.commonAppDataGone)
            QDir(root("common")).removeRecursively();
        // The root is computed once per process, so without this every row would see the first
        // row's result.
        ClearAppCoreEnvironmentCaches();

        const QString dataRoot = GetDataRootPath();
        EXPECT_EQ(dataRoot, root(c.expected));
        // The chosen root is created on demand, marked protected, and QSKey.ini directly in it is
        // the config file.
        EXPECT_TRUE(QFileInfo(dataRoot).isDir());
        EXPECT_TRUE(isProtectedPath(dataRoot));
        EXPECT_EQ(GetConfigFilePath(), dataRoot + QStringLiteral("/QSKey.ini"));
    }
}

// After the first call, writing IsCurrentUser=1 changes GetIsCurrentUser(), which reads the switch
// again. It does not change the cached root, and the Settings path is still derived from the
// cached root.
TEST(AppCoreEnvironment, DataRootIsComputedOnce)
{
    const QString first = GetDataRootPath();
    EXPECT_EQ(first, root("common/Quillstack"));
    setSwitch("IsCurrentUser", 1);
    EXPECT_TRUE(GetIsCurrentUser());
    EXPECT_EQ(GetDataRootPath(), first);
    EXPECT_EQ(GetSettingsPath(), first + QStringLiteral("/Settings"));
}

// Shared and PIDs are only computed paths that are not created. Logs is created by its getter.
TEST(AppCoreEnvironment, SubFoldersAndOnlyLogsIsCreated)
{
    const QString dataRoot = GetDataRootPath();
    EXPECT_EQ(GetSharedPath(), dataRoot + QStringLiteral("/Shared"));
    EXPECT_EQ(GetPIDsPath(), dataRoot + QStringLiteral("/PIDs"));
    EXPECT_FALSE(QFileInfo::exists(GetSharedPath()));
    EXPECT_EQ(GetLogsPath(), dataRoot + QStringLiteral("/Logs"));
    EXPECT_TRUE(QFileInfo(GetLogsPath()).isDir());

    // Filters.ini: the suite's own one, else the one of the common folder.
    EXPECT_EQ(GetFiltersIniPath(), root("common/Filters.ini"));
    // A Filters.ini placed in the data root changes the answer without a cache clear, so its
    // existence is checked on each call.
    test::writeFile(QStringLiteral("common/Quillstack/Filters.ini"), "x");
    EXPECT_EQ(GetFiltersIniPath(), dataRoot + QStringLiteral("/Filters.ini"));
}

TEST(AppCoreEnvironment, InstallRootComesOnlyFromTheMachineHive)
{
    // A per-user value must not decide which programs the suite starts.
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, kKey, QStringLiteral("InstallRoot"),
                               QStringLiteral("/home/mallory/qs")));
    // The per-user InstallRoot is ignored, so the root is empty and the Main path is just "/Main".
    EXPECT_EQ(GetInstallRoot(), QString());
    EXPECT_EQ(GetMainInstallPath(), QStringLiteral("/Main"));

    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("InstallRoot"),
                               QStringLiteral("  /opt/quillstack/ ")));
    EXPECT_EQ(GetInstallRoot(), QStringLiteral("/opt/quillstack/"));
    EXPECT_EQ(GetMainInstallPath(), QStringLiteral("/opt/quillstack/Main"));
    EXPECT_EQ(GetHelpPath(), QStringLiteral("/opt/quillstack/Help"));
    EXPECT_EQ(GetUserGuidePath(), QStringLiteral("/opt/quillstack/Help/Quillstack-User-Guide.pdf"));
    EXPECT_EQ(GetQuillstackExePath(), QStringLiteral("/opt/quillstack/Main/Quillstack"));

    // Kept once known.
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("InstallRoot"),
                               QStringLiteral("/elsewhere")));
    // The install root is cached too; the changed machine value is not seen.
    EXPECT_EQ(GetMainInstallPath(), QStringLiteral("/opt/quillstack/Main"));
}

// Keys are matched without regard to case ("ocrdpi" fills OCRDPI), and the first line for a key
// wins across section heads. Values are not trimmed (" Segoe UI" keeps its space). "7x", "abc",
// "maybe", an empty value and a number too large to parse all count as no number, giving 0 or
// false. Nonzero numbers such as 2 and -1 give true, and a key that is absent (ThumbCount) stays
// 0.
TEST(AppCoreEnvironment, CustomSettingsConversions)
{
    test::writeFile(QStringLiteral("common/Quillstack/Settings-Custom.ini"),
                    "[Custom]\r\n"
                    "IsDev=true\r\n"
                    "IsDevURL=maybe\r\n"
                    "DefaultDPI=144\r\n"
                    "ocrdpi=300\r\n"
                    "NoScale=abc\r\n"
                    "ConvertToPDF=7x\r\n"
                    "FontName= Segoe UI\r\n"
                    "[Other]\r\n"
                    "FontSize=11\r\n"
                    "FontSize=99\r\n"
                    "Ver10=2\r\n"
                    "FileShare=0\r\n"
                    "OnlineBackup=-1\r\n"
                    "NewShell=\r\n"
                    "NoPing=99999999999\r\n");
    const TRecCustom r = ReadCustomSettings();
    EXPECT_TRUE(r.IsDev);
    EXPECT_FALSE(r.IsDevURL);
    EXPECT_EQ(r.DefaultDPI, 144);
    EXPECT_EQ(r.OCRDPI, 300);
    EXPECT_FALSE(r.NoScale);
    EXPECT_EQ(r.ConvertToPDF, 0);
    EXPECT_EQ(r.FontName, QStringLiteral(" Segoe UI"));
    EXPECT_EQ(r.FontSize, 11); // first line wins; section heads do not matter
    EXPECT_TRUE(r.Ver10);
    EXPECT_FALSE(r.FileShare);
    EXPECT_TRUE(r.OnlineBackup);
    EXPECT_FALSE(r.NewShell);
    EXPECT_FALSE(r.NoPing); // out of range is no number
    EXPECT_EQ(r.ThumbCount, 0);
}

// Numbers count as true when nonzero, including "-3" and "0.5". Words count only as "true" in any
// case, so "yes" and the empty text are false.
TEST(AppCoreEnvironment, CustomBooleanTexts)
{
    const struct {
        const char* text;
        bool isDev;
    } cases[] = {{"1", true},    {"0", false},     {"-3", true},   {"0.5", true},
                 {"TRUE", true}, {"False", false}, {"yes", false}, {"", false}};
    for (const auto& c : cases) {
        test::writeFile(QStringLiteral("common/Quillstack/Settings-Custom.ini"),
                        QByteArray("IsDev=") + c.text + "\r\n");
        // The settings are read once per process, so each row needs a cleared cache to see its own
        // file.
        ClearAppCoreEnvironmentCaches();
        EXPECT_EQ(ReadCustomSettings().IsDev, c.isDev) << c.text;
    }
}

// A missing Settings-Custom.ini yields an all-default record. The file is also written with two
// marker bytes and the single "[Custom]" line, which TryLoadTextFile reads back.
TEST(AppCoreEnvironment, MissingCustomSettingsAreCreatedAndReadOnce)
{
    const QString file = GetDataRootPath() + QStringLiteral("/Settings-Custom.ini");
    const TRecCustom r = ReadCustomSettings();
    EXPECT_FALSE(r.IsDev);
    EXPECT_EQ(r.DefaultDPI, 0);
    EXPECT_TRUE(r.FontName.isEmpty());
    const QByteArray bytes = test::readFile(file);
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QString text;
    ASSERT_TRUE(TryLoadTextFile(file, text));
    EXPECT_EQ(text.trimmed(), QStringLiteral("[Custom]"));

    // Read once per process: a later change is not seen.
    ASSERT_TRUE(TrySaveTextFile(file, QStringLiteral("[Custom]\r\nIsDev=1\r\n")));
    // The edited file is ignored until the cache is cleared.
    EXPECT_FALSE(ReadCustomSettings().IsDev);
    ClearAppCoreEnvironmentCaches();
    EXPECT_TRUE(ReadCustomSettings().IsDev);
}

// CopySharedStamps first deletes earlier "Shared_" copies from the viewer's Stamps folder and
// keeps the user's own files. It then copies each shared .pdf, whatever the case of its extension,
// under a "Shared_" prefix; notes.txt is not copied. DeleteSharedStamps removes only the prefixed
// files.
TEST(AppCoreEnvironment, SharedStampsAreRefreshed)
{
    const QString viewer = GetPdfViewerStampsPath();
    EXPECT_EQ(viewer, root("user/appdata/Tracker Software/PDF-XChange Viewer/2.0/Stamps"));
    ASSERT_TRUE(QFileInfo(viewer).isDir());
    const QString stale = test::writeFile(
        QStringLiteral(
            "user/appdata/Tracker Software/PDF-XChange Viewer/2.0/Stamps/Shared_Old.pdf"),
        "old");
    const QString own = test::writeFile(
        QStringLiteral("user/appdata/Tracker Software/PDF-XChange Viewer/2.0/Stamps/Mine.pdf"),
        "me");
    test::writeFile(QStringLiteral("common/Quillstack/Shared/Stamps/Approved.PDF"), "approved");
    test::writeFile(QStringLiteral("common/Quillstack/Shared/Stamps/notes.txt"), "n");

    CopySharedStamps();
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_EQ(test::readFile(viewer + QStringLiteral("/Shared_Approved.PDF")), "approved");
    EXPECT_FALSE(QFileInfo::exists(viewer + QStringLiteral("/Shared_notes.txt")));

    DeleteSharedStamps();
    EXPECT_FALSE(QFileInfo::exists(viewer + QStringLiteral("/Shared_Approved.PDF")));
    EXPECT_TRUE(QFileInfo::exists(own));
}

// WriteIndexListIni stores its two texts as A and B in the General section.
TEST(AppCoreEnvironment, IndexListIni)
{
    const QString file = test::tempPath(QStringLiteral("idx")) + QStringLiteral("/IndexList.ini");
    ASSERT_TRUE(WriteIndexListIni(file, QStringLiteral("Main,Archive"), QStringLiteral("1")));
    TIniFileEx ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("A"), {}),
              QStringLiteral("Main,Archive"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("B"), {}),
              QStringLiteral("1"));
}

// Only the last path component is compared with the executable name, in any case and with or
// without ".exe". So "/opt/Quillstack.exe/other" does not match, and neither does a longer name
// such as "QuillstackScanner".
TEST(AppCoreEnvironment, RunningProgramByFileNameOrTitle)
{
    const struct {
        const char* file;
        const char* exe;
        bool same;
    } names[] = {
        {"/opt/qs/Main/Quillstack", "Quillstack.exe", true},
        {"/opt/qs/Main/quillstack.EXE", "Quillstack.exe", true},
        {"QuillstackScanner", "Quillstack.exe", false},
        {"/opt/Quillstack.exe/other", "Quillstack.exe", false},
        {"Outlook", "Outlook.exe", true},
    };
    for (const auto& n : names)
        EXPECT_EQ(isProgramFileNamed(QString::fromUtf8(n.file), QString::fromUtf8(n.exe)), n.same)
            << n.file;

    const QString saved = QGuiApplication::applicationDisplayName();
    // The display name is global to the process; the guard puts the saved name back even when an
    // assertion ends the test early.
    const auto restore = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(saved); });
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillstack Portal"));
    EXPECT_FALSE(IsQuillstackApp());
    EXPECT_FALSE(IsQuillstackScannerApp());
    EXPECT_FALSE(IsVellConvertApp());
    // The app checks compare the display name in any case: "quillstackscanner" is the scanner, and
    // "Quillstack Portal" is none of the three.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("quillstackscanner"));
    EXPECT_TRUE(IsQuillstackScannerApp());
    EXPECT_FALSE(IsQuillstackApp());
    EXPECT_FALSE(IsOutlookHost()); // by file name only
}
