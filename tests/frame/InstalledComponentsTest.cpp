/*
 * Tests the installed-component probes against an in-memory registry and a temporary file tree
 * rather than the real machine. Each case builds a SeededRegistry, which fills a MemoryRegistry,
 * installs it with setRegistry and clears both cache sets, so probes see only the seeded entries.
 * Files are written below test::tempRoot(), and companion program launches are recorded in
 * test::shell().runs instead of being started. Seeding has to happen before the first probe in a
 * scope, because several answers stay cached until ClearInstalledComponentCaches is called.
 */
#include "frame/InstalledComponents.h"

#include "frame/AppCoreEnvironment.h"
#include "platform/Registry.h"
#include "support/FakeShell.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <vector>

using namespace qs;

namespace {

// One registry entry to seed: a key alone (name nullptr), a string value or,
// with dword >= 0, a DWORD value.
struct Seed {
    // Probes look in specific hives, so the same key under another hive may not count, as the
    // bitness cases show.
    RegHive hive;
    const char* key;
    // An empty name, rather than nullptr, writes the value the tests treat as the key's default
    // value, as in the CurVer and class-key cases.
    const char* name = nullptr;
    const char* text = "";
    // The -1 sentinel lives in a qint64 so that every quint32, including 0, can still be seeded as
    // a DWORD.
    qint64 dword = -1;
};

// A fresh, seeded registry and fresh caches; the file store comes back when it goes.
class SeededRegistry {
public:
    explicit SeededRegistry(const std::vector<Seed>& seeds)
    {
        // The name check comes first, so a key-only seed ignores both text and dword.
        for (const Seed& s : seeds) {
            const QString key = QString::fromLatin1(s.key);
            if (!s.name)
                m_store.createKey(s.hive, key);
            else if (s.dword >= 0)
                m_store.writeValue(s.hive, key, QString::fromLatin1(s.name),
                                   RegValue::dword(static_cast<quint32>(s.dword)));
            else
                m_store.writeValue(s.hive, key, QString::fromLatin1(s.name),
                                   RegValue::string(QString::fromUtf8(s.text)));
        }
        // The store is installed before the caches are cleared, so any probe run after
        // construction computes its answer from this store alone and not from an earlier case.
        setRegistry(&m_store);
        ClearInstalledComponentCaches();
        ClearAppCoreEnvironmentCaches();
    }
    // Every probe call must run while this object is alive; the tests use nested scopes and
    // per-iteration locals so that each case gets its own instance.
    ~SeededRegistry() { setRegistry(nullptr); }
    MemoryRegistry& store() { return m_store; }

private:
    // setRegistry receives a pointer to this member, so that pointer is valid only for this
    // object's lifetime.
    MemoryRegistry m_store;
};

// For example, office(16) gives "Software\\Microsoft\\Office\\16.0\\Outlook".
QString office(int version)
{
    return QStringLiteral("Software\\Microsoft\\Office\\%1.0\\Outlook").arg(version);
}

// For example, program("QsLog") gives tempRoot + "/program/QsLog", the program folder that the
// probes and launches use here.
QString program(const char* name)
{
    return test::tempRoot() + QStringLiteral("/program/") + QString::fromUtf8(name);
}

} // namespace

// Office keys for 9 and 16 give version 16, so the highest version wins. Version 8 alone is
// rejected. A CurVer default of "outlook.application.15" gives 15 even in lower case. A
// non-numeric suffix or a missing value means not installed, version 0.
TEST(InstalledComponents, OutlookVersionFromOfficeKeysOrCurVer)
{
    const char* const curVer = "Outlook.Application\\CurVer";
    const struct {
        const char* label;
        std::vector<Seed> seeds;
        bool installed;
        int version;
    } cases[] = {
        {"empty store", {}, false, 0},
        {"newest of two",
         {{HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\9.0\\Outlook"},
          {HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\16.0\\Outlook"}},
         true,
         16},
        {"version 8 is too old",
         {{HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\8.0\\Outlook"}},
         false,
         0},
        {"CurVer", {{HKEY_CLASSES_ROOT, curVer, "", "outlook.application.15"}}, true, 15},
        {"CurVer no number", {{HKEY_CLASSES_ROOT, curVer, "", "Outlook.Application.x"}}, false, 0},
        {"CurVer without value", {{HKEY_CLASSES_ROOT, curVer}}, false, 0},
    };
    for (const auto& c : cases) {
        // The registry is rebuilt on each iteration, so no case reuses the cached answer of the
        // case before it.
        SeededRegistry reg(c.seeds);
        EXPECT_EQ(IsOutlookInstalled(), c.installed) << c.label;
        EXPECT_EQ(outlookVersion(), c.version) << c.label;
    }
}

// Bitness is read only from HKEY_LOCAL_MACHINE. It must equal lower-case "x64" after trimming, so
// "X64" fails and " x64 " passes. Version 13 is not searched. An "x86" at 16.0 does not stop the
// search, so 15.0's "x64" still wins.
TEST(InstalledComponents, OutlookBitness)
{
    const struct {
        const char* label;
        std::vector<Seed> seeds;
        bool x64;
    } cases[] = {
        {"upper case X64",
         {{HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\16.0\\Outlook", "Bitness", "X64"}},
         false},
        {"blanks trimmed",
         {{HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\16.0\\Outlook", "Bitness", " x64 "}},
         true},
        {"13 is too old",
         {{HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\13.0\\Outlook", "Bitness", "x64"}},
         false},
        {"search goes on after x86",
         {{HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\16.0\\Outlook", "Bitness", "x86"},
          {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\15.0\\Outlook", "Bitness", "x64"}},
         true},
        {"user hive does not count",
         {{HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\16.0\\Outlook", "Bitness", "x64"}},
         false},
    };
    for (const auto& c : cases) {
        SeededRegistry reg(c.seeds);
        EXPECT_EQ(IsOutlook64Bit(), c.x64) << c.label;
    }
}

TEST(InstalledComponents, CachedAnswersAreNotRefreshed)
{
    SeededRegistry reg({});
    EXPECT_FALSE(IsOutlookInstalled());
    EXPECT_FALSE(IsOmniPageInstalled());
    EXPECT_FALSE(IsWindowsOcrInstalled());
    EXPECT_FALSE(IsOutsideInInstalled());
    // These seeds arrive after the first answers were cached, so the next three probes must still
    // report false.
    reg.store().createKey(HKEY_CURRENT_USER, office(16));
    reg.store().writeValue(HKEY_CLASSES_ROOT, QStringLiteral("OmniPage18\\CLSID"), QString(),
                           RegValue::string(QStringLiteral("{1}")));
    // Outside In is found through a file in the program's Filters folder, and that answer is
    // cached like the registry ones.
    test::writeFile(QStringLiteral("program/Filters/sccvw.dll"), "x");
    EXPECT_FALSE(IsOutlookInstalled());
    EXPECT_FALSE(IsOmniPageInstalled());
    EXPECT_FALSE(IsOutsideInInstalled());

    // Only after the clear do the seeded key, class key and file become visible.
    ClearInstalledComponentCaches();
    EXPECT_TRUE(IsOutlookInstalled());
    EXPECT_TRUE(IsOmniPageInstalled());
    EXPECT_TRUE(IsOutsideInInstalled());
    // Deleting HKEY_CURRENT_USER\Software removes the Office 16 key again. The cached true and
    // version 16 survive, so a cleared cache is refilled once and not refreshed.
    reg.store().deleteKey(HKEY_CURRENT_USER, QStringLiteral("Software"));
    EXPECT_TRUE(IsOutlookInstalled());
    EXPECT_EQ(outlookVersion(), 16);
}

// A class key under HKEY_CLASSES_ROOT counts only with a non-empty default value. For Adobe
// Reader, AcroPDF.PDF.1 and PDF.PdfCtrl.4 count but PdfCtrl.3 does not. OmniPage 11 and 24 count,
// but 25 is outside the accepted range.
TEST(InstalledComponents, ClassKeysWithADefaultValue)
{
    using Probe = std::function<bool()>;
    const struct {
        const char* key;
        const char* value;
        Probe probe;
        bool expected;
    } cases[] = {
        {"AcroPDF.PDF.1\\CLSID", "{CA8A}", IsAdobeReaderInstalled, true},
        {"PDF.PdfCtrl.4\\CLSID", "{CA8A}", IsAdobeReaderInstalled, true},
        {"PDF.PdfCtrl.3\\CLSID", "{CA8A}", IsAdobeReaderInstalled, false},
        {"AcroPDF.PDF\\CLSID", "", IsAdobeReaderInstalled, false},
        {"AcroExch.AVDoc\\CLSID", "{1}", IsAcrobatInstalled, true},
        {"MODI.Document\\CLSID", "{1}", IsModiInstalled, true},
        {"OmniPage24\\CLSID", "{1}", IsOmniPageInstalled, true},
        {"OmniPage11\\CLSID", "{1}", IsOmniPageInstalled, true},
        {"OmniPage25\\CLSID", "{1}", IsOmniPageInstalled, false},
    };
    for (const auto& c : cases) {
        SeededRegistry reg({{HKEY_CLASSES_ROOT, c.key, "", c.value}});
        EXPECT_EQ(c.probe(), c.expected) << c.key;
    }

    // Windows OCR is detected through a sub-key below PackageId. The lower-case package name with
    // a version and architecture suffix is accepted.
    const char* const packages = "Extensions\\ContractId\\Windows.AppService\\PackageId";
    {
        SeededRegistry reg(
            {{HKEY_CLASSES_ROOT, "Extensions\\ContractId\\Windows.AppService\\PackageId\\"
                                 "tavreltechnologies.quillstackwinocr_1.2_x64__abc"}});
        EXPECT_TRUE(IsWindowsOcrInstalled());
    }
    {
        SeededRegistry reg(
            {{HKEY_CLASSES_ROOT, packages, "TavrelTechnologies.QuillstackWinOCR", "x"}});
        EXPECT_FALSE(IsWindowsOcrInstalled()); // a value is no sub-key
    }
}

// The result is -1 without the add-in key, 0 when the key exists without LoadBehavior, and the
// DWORD otherwise.
TEST(InstalledComponents, AddinLoadBehavior)
{
    const char* const key =
        "Software\\Microsoft\\Office\\Outlook\\AddIns\\QuillstackAddin.CoQuillstackAddin";
    {
        SeededRegistry reg({});
        EXPECT_EQ(GetOutlookAddinLoadBehavior(), -1);
    }
    {
        SeededRegistry reg({{HKEY_CURRENT_USER, key}});
        EXPECT_EQ(GetOutlookAddinLoadBehavior(), 0);
    }
    {
        SeededRegistry reg({{HKEY_CURRENT_USER, key, "LoadBehavior", "", 3}});
        EXPECT_EQ(GetOutlookAddinLoadBehavior(), 3);
    }
}

// When the program file is missing, nothing is started. Otherwise each call maps to one run, in
// call order: enabling passes -OLON, disabling -OLOFF, RegisterOutlookAddin(true, true) passes
// -REGOL -MSG, and the convert tool runs without arguments. Every run starts in the program
// folder.
TEST(InstalledComponents, CompanionProgramsStartFromTheProgramFolderOnly)
{
    auto& runs = test::shell().runs;
    {
        SeededRegistry reg({});
        SetOutlookAddinEnabled(true);
        RunConvertDataTool();
        EXPECT_TRUE(runs.isEmpty()); // nothing there, nothing started
    }
    test::writeFile(QStringLiteral("program/QsLog"), "#!");
    test::writeFile(QStringLiteral("program/QsConvertData"), "#!");
    {
        SeededRegistry reg({});
        SetOutlookAddinEnabled(true);
        SetOutlookAddinEnabled(false);
        RegisterOutlookAddin(true, true);
        RunConvertDataTool();
        ASSERT_EQ(runs.size(), 4);
        EXPECT_EQ(runs[0].program, program("QsLog"));
        EXPECT_EQ(runs[0].args, QStringList{QStringLiteral("-OLON")});
        EXPECT_EQ(runs[1].args, QStringList{QStringLiteral("-OLOFF")});
        EXPECT_EQ(runs[2].args, (QStringList{QStringLiteral("-REGOL"), QStringLiteral("-MSG")}));
        EXPECT_EQ(runs[3].program, program("QsConvertData"));
        EXPECT_TRUE(runs[3].args.isEmpty());
        for (const auto& r : runs)
            EXPECT_EQ(r.workingDir, test::tempRoot() + QStringLiteral("/program"));
    }
    // The fake shell keeps runs across scopes, so the list is emptied before the next block counts
    // again.
    runs.clear();
    {
        // A 64-bit Outlook needs the companion's "64" form, which is missing.
        SeededRegistry reg(
            {{HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Office\\16.0\\Outlook", "Bitness", "x64"}});
        // With x64 Bitness only QsLog64 is acceptable, so the plain QsLog written earlier is not
        // used. With both flags false, only -REGOL is passed.
        RegisterOutlookAddin(false, false);
        EXPECT_TRUE(runs.isEmpty());
        test::writeFile(QStringLiteral("program/QsLog64"), "#!");
        RegisterOutlookAddin(false, false);
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].program, program("QsLog64"));
        EXPECT_EQ(runs[0].args, QStringList{QStringLiteral("-REGOL")});
    }
}

// InstallRoot under HKEY_LOCAL_MACHINE\Software\Quillstack points the probes at install/Main.
TEST(InstalledComponents, FilesInTheInstallFolders)
{
    SeededRegistry reg({});
    const QString installRoot = test::tempPath(QStringLiteral("install"));
    reg.store().writeValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Quillstack"),
                           QStringLiteral("InstallRoot"), RegValue::string(installRoot));
    EXPECT_FALSE(IsQuillstackInstalled());
    EXPECT_FALSE(IsDtSearchInstalled());
    EXPECT_FALSE(IsOutlookAddinInstalled());
    test::writeFile(QStringLiteral("install/Main/Quillstack"), "#!");
    test::writeFile(QStringLiteral("install/Main/dten600.dll"), "x");
    test::writeFile(QStringLiteral("install/Main/QuillstackAddin.dll"), "x");
    // These answers turn true right after the files appear, without a cache clear, unlike the
    // Outlook and Outside In answers.
    EXPECT_TRUE(IsQuillstackInstalled());
    EXPECT_TRUE(IsDtSearchInstalled());
    EXPECT_TRUE(IsOutlookAddinInstalled());

    // Tesseract needs its library and its data folder.
    test::writeFile(QStringLiteral("program/Ocr.dll"), "x");
    // Ocr.dll alone is not enough until the tessdata folder also exists.
    EXPECT_FALSE(IsTesseractInstalled());
    QDir().mkpath(program("tessdata"));
    EXPECT_TRUE(IsTesseractInstalled());
    // A folder with a component's name is no component.
    QDir().mkpath(program("TOCRRDll.dll"));
    EXPECT_FALSE(IsTransymInstalled());

    // The path is empty while the file is absent and is found as soon as it exists under
    // sysdrive/Program Files (x86)/CrashPlan.
    EXPECT_EQ(GetCrashPlanExePath(), QString());
    const QString crashPlan = test::writeFile(
        QStringLiteral("sysdrive/Program Files (x86)/CrashPlan/CrashPlanDesktop"), "#!");
    EXPECT_EQ(GetCrashPlanExePath(), crashPlan);
}

TEST(InstalledComponents, EncryptionToolFolderFromItsQuotedCommand)
{
    const QString axDir = test::tempPath(QStringLiteral("Ax Crypt"));
    // The directory is the quoted program path minus its file name, so the blank in "Ax Crypt"
    // survives.
    const QByteArray command = "\"" + axDir.toUtf8() + "/AxCrypt\" \"%1\", -b 2";
    {
        SeededRegistry reg(
            {{HKEY_CLASSES_ROOT, "axcrypt.File\\shell\\open\\command", "", command.constData()}});
        EXPECT_EQ(GetAxCryptDir(), axDir);
        // The tool is not there: the suite's own one is used.
        EXPECT_EQ(GetEncryptionToolPath(), program("VellEncrypt"));
        EXPECT_FALSE(IsEncryptionToolInstalled());
        test::writeFile(QStringLiteral("Ax Crypt/AxCrypt"), "#!");
        EXPECT_EQ(GetEncryptionToolPath(), axDir + QStringLiteral("/AxCrypt"));
        EXPECT_TRUE(IsEncryptionToolInstalled());
    }
    {
        SeededRegistry reg(
            {{HKEY_CLASSES_ROOT, "axcrypt.File\\shell\\open\\command", "", "/opt/ax/AxCrypt,%1"}});
        EXPECT_EQ(GetAxCryptDir(), QStringLiteral("/opt/ax"));
    }
    {
        SeededRegistry reg({});
        EXPECT_EQ(GetAxCryptDir(), QString());
    }
}

TEST(InstalledComponents, DesktopSearch)
{
    {
        SeededRegistry reg({{HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows Search"}});
        EXPECT_TRUE(IsWindowsSearchInstalled());
    }
    const QString dir = test::tempPath(QStringLiteral("search"));
    {
        SeededRegistry reg({{HKEY_LOCAL_MACHINE, "Software\\Microsoft\\MSN Apps\\MSN Toolbar",
                             "InstallDir", "/gone"}});
        // "/gone" does not exist, so the directory is reported but Windows Search does not count
        // as installed.
        EXPECT_EQ(GetDesktopSearchDir(), QStringLiteral("/gone"));
        EXPECT_FALSE(IsWindowsSearchInstalled());
        reg.store().writeValue(HKEY_LOCAL_MACHINE,
                               QStringLiteral("Software\\Microsoft\\MSN Apps\\MSN Toolbar"),
                               QStringLiteral("InstallDir"), RegValue::string(dir));
        EXPECT_EQ(GetDesktopSearchDir(), QStringLiteral("/gone")); // kept once found
        // After the clear, the new InstallDir is read, and search counts as installed.
        ClearInstalledComponentCaches();
        EXPECT_TRUE(IsWindowsSearchInstalled());
    }
    SeededRegistry reg({});
    EXPECT_FALSE(IsWindowsSearchInstalled());
    EXPECT_FALSE(IsGoogleDesktopSearchInstalled());
}

// The common PFU/ScanSnap file wins, then the user's ScandAllPRO one, then any PFU sub-folder.
// SsCommon.cfg is looked for beside the common file, and the path is empty while nothing is found.
TEST(InstalledComponents, ScanSnapConfigurationSearchOrder)
{
    SeededRegistry reg({});
    EXPECT_EQ(FindScanSnapMonitorCfg(), QString());
    EXPECT_EQ(GetScanSnapCommonCfgPath(), QString());

    const QString other =
        test::writeFile(QStringLiteral("user/appdata/PFU/Other/PfuSsMon32.cfg"), "x");
    EXPECT_EQ(FindScanSnapMonitorCfg(), other); // any PFU sub-folder as the last resort
    const QString allPro =
        test::writeFile(QStringLiteral("user/appdata/PFU/ScandAllPRO/PfuSsMon32.cfg"), "x");
    EXPECT_EQ(FindScanSnapMonitorCfg(), allPro);
    const QString common =
        test::writeFile(QStringLiteral("common/PFU/ScanSnap/PfuSsMon32.cfg"), "x");
    EXPECT_EQ(FindScanSnapMonitorCfg(), common); // the product order comes first
    EXPECT_EQ(GetScanSnapCommonCfgPath(),
              test::tempRoot() + QStringLiteral("/common/PFU/ScanSnap/SsCommon.cfg"));
}
