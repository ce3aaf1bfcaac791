// The Save and Open dialog intercepts: "Filters.ini" and "Intercepts.ini" to
// level and lists, the file as written, and the lookup by level.
#include "data/settings/SAOIntercepts.h"

#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsSystem.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qs {
namespace {

// Every helper is static and works on the real data root and registry. Files are written whole in
// UTF-16LE and read back as raw bytes, so expected text is encoded the same way before comparing.
class SAOIntercepts : public ::testing::Test {
protected:
    static QString userFile() { return GetDataRootPath() + QStringLiteral("/Intercepts.ini"); }
    static QByteArray utf16(const QString& AText)
    {
        return text::encode(AText, text::Encoding::Utf16LE);
    }
    // Opens the file write-only, which empties an existing file, so each call leaves exactly
    // AText.
    static void write(const QString& APath, const QString& AText)
    {
        QFile f(APath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(utf16(AText));
    }
    // Writes the level as a string value under the machine key, which is where the level comes
    // from when the user file gives none.
    static void registryLevel(const QString& AValue)
    {
        RegWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Quillstack"),
                       QStringLiteral("InterceptLevel"), AValue);
    }
    // Defaults to the data root. The list names three programs, one of them the suite's own agent,
    // which the loaded lists treat differently.
    static void filters(const QString& AFolder = GetDataRootPath())
    {
        write(AFolder + QStringLiteral("/Filters.ini"),
              QStringLiteral("[Intercepts]\r\nwinword.exe\r\nexcel.exe\r\nVellAgent.exe\r\n"));
    }
    // The list starts empty, so the result is exactly the stored section; AExcludes picks between
    // the two loaders.
    static QStringList section(const TSAOIntercepts& AIntercepts, bool AExcludes)
    {
        QStringList lines;
        AExcludes ? AIntercepts.LoadExcludes(lines) : AIntercepts.LoadUserAdditions(lines);
        return lines;
    }

    // A user's file as another suite program leaves it.
    const QString kUserText =
        QStringLiteral("[General]\r\nInterceptLevel=2\r\n\r\n"
                       "[Intercepts]\r\nvellagent.exe=1\r\nwinword.exe=0\r\n\r\n"
                       "[User Found Programs]\r\nmyapp.exe=/opt/apps/myapp.exe\r\n\r\n"
                       "[Excludes]\r\nC:\\Temp\r\n\r\n"
                       "[UserAdditions]\r\nnotes.exe\r\n");
};

TEST_F(SAOIntercepts, WithoutAUserFileTheRegistryGivesTheLevelAndEveryProgramIsOn)
{
    filters();
    struct Case {
        QString registry; // null: no value
        TSAOInterceptLevel level;
    };
    // The registry yields only ilAll or ilNone here. 1, 3 with spaces around it and -1 give
    // ilNone, while no value, 0, 2 and unreadable text give ilAll.
    const QList<Case> cases = {
        {{}, ilAll},     {"0", ilAll},   {"1", ilNone},  {"2", ilAll},
        {" 3 ", ilNone}, {"-1", ilNone}, {"odd", ilAll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry.toStdString());
        // Removing the user file each round makes the constructor start from the supported list
        // alone and write the file afresh.
        QFile::remove(userFile());
        if (!c.registry.isNull())
            registryLevel(c.registry);
        TSAOIntercepts intercepts;
        EXPECT_EQ(intercepts.InterceptLevel(), c.level);
        // Sorted without case; the suite's own agent is never in the list.
        EXPECT_EQ(intercepts.InterceptList().lines(),
                  (QStringList{"excel.exe=1", "winword.exe=1"}));
        EXPECT_EQ(intercepts.SysInterceptList().lines(),
                  (QStringList{"excel.exe", "VellAgent.exe", "winword.exe"}));
        // Constructing writes the user file: an empty line, then an [Intercepts] section with
        // every supported program but the agent switched on.
        EXPECT_EQ(test::readFile(userFile()),
                  utf16("\r\n[Intercepts]\r\nexcel.exe=1\r\nwinword.exe=1\r\n"));
    }
}

TEST_F(SAOIntercepts, TheSupportedProgramsComeFromTheCommonFolderWhenTheDataFolderHasNone)
{
    filters(GetCommonAppDataFolder());
    TSAOIntercepts intercepts;
    // With no Filters.ini in the data root, the common folder's copy is used and reported by
    // ConfigIniFile.
    EXPECT_EQ(intercepts.ConfigIniFile(),
              GetCommonAppDataFolder() + QStringLiteral("/Filters.ini"));
    EXPECT_EQ(intercepts.InterceptList().lines(), (QStringList{"excel.exe=1", "winword.exe=1"}));

    // No list anywhere: nothing to switch on, nothing written.
    QFile::remove(GetCommonAppDataFolder() + QStringLiteral("/Filters.ini"));
    QFile::remove(userFile());
    TSAOIntercepts none;
    EXPECT_EQ(none.InterceptList().count(), 0);
    EXPECT_FALSE(QFile::exists(userFile()));
}

TEST_F(SAOIntercepts, TheUsersLevelWinsOverTheRegistry)
{
    registryLevel(QStringLiteral("1"));
    struct Case {
        QString value;
        TSAOInterceptLevel level;
    };
    // The file's value wins even where the registry's 1 would give ilNone. Unlike the registry
    // path, empty, unreadable or out-of-range values give ilNone here, while 2 and 3 reach the two
    // levels the registry never yields above.
    const QList<Case> cases = {
        {"0", ilAll}, {"2", ilSome}, {" 3 ", ilQuillstack},
        {"", ilNone}, {"x", ilNone}, {"7", ilNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        write(userFile(),
              QStringLiteral("[General]\r\nInterceptLevel=") + c.value + QStringLiteral("\r\n"));
        EXPECT_EQ(TSAOIntercepts().InterceptLevel(), c.level);
    }
}

TEST_F(SAOIntercepts, KeepsTheUsersChoicesAndRewritesOnlyItsSection)
{
    filters();
    write(userFile(), kUserText);
    // What loading makes of kUserText: the supported program the file lacked and myapp.exe from
    // the user's found programs join the section switched on. The agent's entry drops out, entries
    // are sorted, and the one set to 0 keeps its 0. Every other section is untouched.
    const QString loaded =
        QStringLiteral("[General]\r\nInterceptLevel=2\r\n\r\n"
                       "[Intercepts]\r\nexcel.exe=1\r\nmyapp.exe=1\r\nwinword.exe=0\r\n\r\n"
                       "[User Found Programs]\r\nmyapp.exe=/opt/apps/myapp.exe\r\n\r\n"
                       "[Excludes]\r\nC:\\Temp\r\n\r\n"
                       "[UserAdditions]\r\nnotes.exe\r\n");
    {
        TSAOIntercepts intercepts;
        EXPECT_EQ(intercepts.InterceptLevel(), ilSome);
        EXPECT_EQ(intercepts.InterceptList().lines(),
                  (QStringList{"excel.exe=1", "myapp.exe=1", "winword.exe=0"}));
        EXPECT_EQ(intercepts.UserInterceptList().lines(),
                  QStringList{"myapp.exe=/opt/apps/myapp.exe"});
        EXPECT_EQ(test::readFile(userFile()), utf16(loaded));
    }
    // Loaded and saved again without a change, the file keeps every byte.
    TSAOIntercepts intercepts;
    // Switching off an entry that is already at 0, spelled in another letter case, changes
    // nothing, so the saves write the same bytes.
    intercepts.UpdateIntercept(QStringLiteral("WinWord.exe"), false);
    intercepts.SaveUserIntercepts();
    intercepts.SaveGeneral();
    EXPECT_EQ(test::readFile(userFile()), utf16(loaded));

    intercepts.UpdateIntercept(QStringLiteral("WINWORD.EXE"), true);
    intercepts.UpdateIntercept(QStringLiteral("excel.exe"), false);
    // A name that is not in the list is not added, as the reloaded list shows.
    intercepts.UpdateIntercept(QStringLiteral("unknown.exe"), true);
    intercepts.SetInterceptLevel(ilQuillstack);
    intercepts.SaveGeneral();
    TSAOIntercepts reloaded;
    EXPECT_EQ(reloaded.InterceptLevel(), ilQuillstack);
    EXPECT_EQ(reloaded.InterceptList().lines(),
              (QStringList{"excel.exe=0", "myapp.exe=1", "winword.exe=1"}));
    QString expected = loaded;
    expected.replace(QStringLiteral("InterceptLevel=2"), QStringLiteral("InterceptLevel=3"))
        .replace(QStringLiteral("excel.exe=1"), QStringLiteral("excel.exe=0"))
        .replace(QStringLiteral("winword.exe=0"), QStringLiteral("winword.exe=1"));
    // Only the level line and the two changed switches differ from the loaded text.
    EXPECT_EQ(test::readFile(userFile()), utf16(expected));
}

TEST_F(SAOIntercepts, LooksUpTheProgramsFileNameByLevel)
{
    write(userFile(), QStringLiteral("[Intercepts]\r\nwinword.exe=0\r\nexcel.exe=1\r\n"));
    TSAOIntercepts intercepts;
    struct Case {
        QString name;
        bool all, none, some, quillstack;
    };
    // A listed program that is switched on counts at ilAll and ilSome, and a switched-off one
    // counts only at ilAll. Unlisted names, a bare folder and empty text never count, and ilNone
    // matches nothing. Lookup goes by file name, ignores letter case and a trailing space, and the
    // suite's own program counts only at the level named after the suite.
    const QList<Case> cases = {
        {"excel.exe", true, false, true, false},
        {"EXCEL.EXE", true, false, true, false},
        // Switched off: only the level that honours the switch skips it.
        {"C:\\Apps\\Word\\winword.exe", true, false, false, false},
        {"/opt/office/winword.exe ", true, false, false, false},
        {"notepad.exe", false, false, false, false},
        {"C:\\Apps\\", false, false, false, false},
        {"", false, false, false, false},
        {"C:\\Program Files\\Quillstack\\QUILLSTACK.EXE", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QList<std::pair<TSAOInterceptLevel, bool>> levels = {
            {ilAll, c.all}, {ilNone, c.none}, {ilSome, c.some}, {ilQuillstack, c.quillstack}};
        for (const auto& [level, expected] : levels) {
            intercepts.SetInterceptLevel(level);
            EXPECT_EQ(intercepts.IsInterceptEnabled(c.name), expected) << "level " << level;
        }
    }
    intercepts.SetInterceptLevel(ilAll);
    // Removal matches without letter case. Once removed, the entry is off even at ilAll, which
    // otherwise counts switched-off entries.
    intercepts.RemoveIntercept(QStringLiteral("WINWORD.exe"));
    EXPECT_FALSE(intercepts.IsInterceptEnabled(QStringLiteral("winword.exe")));
    EXPECT_TRUE(intercepts.IsInterceptEnabled(QStringLiteral("excel.exe")));
}

TEST_F(SAOIntercepts, RestoreDefaultsKeepsTheSectionsOfOtherCallers)
{
    filters();
    registryLevel(QStringLiteral("1"));
    write(userFile(), kUserText);
    TSAOIntercepts intercepts;
    // The level falls back to the registry's 1, giving ilNone. The list returns to the supported
    // programs, all on, and the found programs are cleared, while Excludes and UserAdditions stay.
    // A fresh instance sees the same list, so the reset is on disk.
    intercepts.RestoreDefaults();
    EXPECT_EQ(intercepts.InterceptLevel(), ilNone);
    EXPECT_EQ(intercepts.InterceptList().lines(), (QStringList{"excel.exe=1", "winword.exe=1"}));
    EXPECT_EQ(intercepts.UserInterceptList().count(), 0);
    EXPECT_EQ(section(intercepts, true), QStringList{"C:\\Temp"});
    EXPECT_EQ(section(intercepts, false), QStringList{"notes.exe"});
    EXPECT_EQ(TSAOIntercepts().InterceptList().lines(),
              (QStringList{"excel.exe=1", "winword.exe=1"}));
}

TEST_F(SAOIntercepts, ExcludesAndUserAdditionsAreWrittenForTheCaller)
{
    TSAOIntercepts intercepts;
    // A missing section is appended; an empty line or a "[" line would end
    // it early on the next read, so neither is written.
    ASSERT_TRUE(intercepts.SaveExcludes({"/opt/a", "", "[General]", "/opt/b"}, true));
    // The empty and bracketed entries are dropped, and with true the section is replaced.
    EXPECT_EQ(section(intercepts, true), (QStringList{"/opt/a", "/opt/b"}));
    ASSERT_TRUE(intercepts.SaveExcludes({"/opt/c"}, false));
    // With false the new entries go in front of the old ones: /opt/c, then /opt/a and /opt/b.
    EXPECT_EQ(section(intercepts, true), (QStringList{"/opt/c", "/opt/a", "/opt/b"}));
    ASSERT_TRUE(intercepts.SaveUserAdditions({"notes.exe"}, true));
    ASSERT_TRUE(intercepts.SaveExcludes({"/opt/d"}, true));
    // Replacing Excludes after UserAdditions was appended keeps each section in its place. With no
    // supported list, the file holds nothing else.
    EXPECT_EQ(section(intercepts, true), QStringList{"/opt/d"});
    EXPECT_EQ(section(intercepts, false), QStringList{"notes.exe"});
    EXPECT_EQ(test::readFile(userFile()),
              utf16("\r\n[Excludes]\r\n/opt/d\r\n\r\n[UserAdditions]\r\nnotes.exe\r\n"));
    // Loading adds to what the caller has.
    QStringList mine{"kept"};
    intercepts.LoadExcludes(mine);
    EXPECT_EQ(mine, (QStringList{"kept", "/opt/d"}));
}

} // namespace
} // namespace qs
