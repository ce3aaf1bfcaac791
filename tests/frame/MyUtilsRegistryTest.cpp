/*
 * Tests the registry helpers against an in-memory MemoryRegistry that the fixture installs before
 * each test and removes after it. Results are checked both through the helpers and by reading
 * m_store directly, which shows the stored type apart from what a read reports. The tests cover
 * typed writes and reads, missing values, key creation and deletion, the size limit on plain
 * string reads, hex text turned into bytes, the applied DPI, and the list of registered
 * applications, which also reads test files on disk and the QS_TEST_APPS environment variable.
 */
#include "frame/MyUtilsRegistry.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

using namespace qs;

namespace {

// The functions run on an in-memory registry, except where a test says otherwise.
class MyUtilsRegistry : public testing::Test {
protected:
    // setRegistry sends every helper call to m_store; TearDown clears it so that no helper keeps
    // pointing at a store that is destroyed with the fixture.
    void SetUp() override { setRegistry(&m_store); }
    void TearDown() override { setRegistry(nullptr); }
    // googletest builds a new fixture for each test, so every test starts with an empty store.
    MemoryRegistry m_store;
};

// Key paths use backslashes between levels.
const QString kKey = QStringLiteral("Software\\Quillstack\\Test");

} // namespace

TEST_F(MyUtilsRegistry, WritesAndReadsByType)
{
    const struct {
        const char* name;
        QVariant value;
        int writeType;
        bool written;
        // storedType is the type found in the store after the write.
        int storedType;  // REG_NONE: no value may exist afterwards
        int readType;
        // read is RegReadValue's result with readType; text is the string it leaves, where
        // "unchanged" means the read did not touch the preset value.
        bool read;
        const char* text;
    } cases[] = {
        {"s", QStringLiteral("abc"), REG_SZ, true, REG_SZ, REG_SZ, true, "abc"},
        {"s-as-int", QStringLiteral("12"), REG_SZ, true, REG_SZ, REG_DWORD, false, "unchanged"},
        {"multi", QStringLiteral("m"), REG_MULTI_SZ, true, REG_SZ, REG_MULTI_SZ, true, "m"},
        {"expand", QStringLiteral("%HOME%"), REG_EXPAND_SZ, true, REG_EXPAND_SZ, REG_SZ, true, "%HOME%"},
        {"int", 42, REG_DWORD, true, REG_DWORD, REG_DWORD, true, "42"},
        {"int-as-text", 42, REG_DWORD, true, REG_DWORD, REG_SZ, false, "unchanged"},
        {"negative", QStringLiteral(" -1 "), REG_DWORD, true, REG_DWORD, REG_DWORD, true, "-1"},
        {"high", 4294967295LL, REG_DWORD, true, REG_DWORD, REG_DWORD, true, "-1"},
        {"too-big", 4294967296LL, REG_DWORD, false, REG_NONE, REG_DWORD, false, "unchanged"},
        {"not-int", QStringLiteral("abc"), REG_DWORD, false, REG_NONE, REG_DWORD, false, "unchanged"},
        {"binary", QByteArray("x"), REG_BINARY, false, REG_NONE, REG_BINARY, false, "unchanged"},
        // Other read types only ask whether the value is there.
        {"other-read", 1, REG_DWORD, true, REG_DWORD, REG_BINARY, true, "unchanged"},
    };
    // Each row writes its value, checks the stored type directly, then reads it back.
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(RegWriteValue(HKEY_CURRENT_USER, kKey, name, c.value, c.writeType), c.written) << c.name;
        const auto stored = m_store.readValue(RegHive::HKCU, kKey, name);
        EXPECT_EQ(stored ? stored->type : REG_NONE, c.storedType) << c.name;
        // The output starts as "unchanged" so the row can tell whether a read wrote to it.
        QString text = QStringLiteral("unchanged");
        EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, kKey, name, text, c.readType), c.read) << c.name;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }
    // A refused write creates no key either.
    EXPECT_FALSE(RegWriteValue(HKEY_CURRENT_USER, QStringLiteral("New"), QString(), 1, REG_BINARY));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, QStringLiteral("New")));
}

TEST_F(MyUtilsRegistry, MissingValuesReadAsNothing)
{
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, kKey, QStringLiteral("Name"), QStringLiteral("v")));
    int value = 99;
    // A failed integer read sets the output to 0 rather than leaving 99.
    EXPECT_FALSE(RegReadInteger(HKEY_CURRENT_USER, kKey, QStringLiteral("Missing"), value));
    EXPECT_EQ(value, 0);
    value = 99;
    EXPECT_FALSE(RegReadIntegerHKCU(QStringLiteral("No\\Key"), QStringLiteral("x"), value));
    EXPECT_EQ(value, 0);
    QString text = QStringLiteral("kept");
    // The value exists only under HKEY_CURRENT_USER, so the read fails and a failed string read
    // leaves the output as it was.
    EXPECT_FALSE(RegReadString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Name"), text));  // other hive
    EXPECT_EQ(text, QStringLiteral("kept"));
    // Key and value names match whatever their letter case.
    EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, kKey.toUpper(), QStringLiteral("NAME"), text, true));
    EXPECT_EQ(text, QStringLiteral("v"));
}

TEST_F(MyUtilsRegistry, KeysAndDeletion)
{
    // Writing a value creates every missing key on its path, here both b and deep.
    ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\b\\deep"), QStringLiteral("x"), 1, REG_DWORD));
    ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\A"), QStringLiteral("x"), 1, REG_DWORD));
    // Only direct subkeys are listed, each followed by "\r\n"; deep, one level lower, is not.
    EXPECT_EQ(RegGetSubKeyNames(HKEY_LOCAL_MACHINE, kKey), QStringLiteral("A\r\nb\r\n"));
    EXPECT_EQ(RegGetSubKeyNames(HKEY_LOCAL_MACHINE, QStringLiteral("Missing")), QString());
    // Key and value names match without regard to case, so B\Deep finds b\deep.
    EXPECT_TRUE(RegKeyExistsHKLM(kKey + QStringLiteral("\\B\\Deep")));
    EXPECT_TRUE(RegValueExists(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\a"), QStringLiteral("X")));

    EXPECT_TRUE(RegDeleteValue(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\A"), QStringLiteral("x")));
    EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\A"), QStringLiteral("x")));
    // Deleting a value that is already gone fails.
    EXPECT_FALSE(RegDeleteValue(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\A"), QStringLiteral("x")));
    // Deleting a key also removes its subkeys, so deep is gone too.
    EXPECT_TRUE(RegDeleteKey(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\B")));
    EXPECT_FALSE(RegKeyExistsHKLM(kKey + QStringLiteral("\\b\\deep")));
    EXPECT_FALSE(RegDeleteKey(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\B")));
    // A key stays after its only value is deleted.
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kKey + QStringLiteral("\\A")));
}

TEST_F(MyUtilsRegistry, PlainStringReadsStopAtTheBufferSize)
{
    // 511 characters fit the read buffer; the "long" value below, with 512, does not.
    const QString fits(511, u'x');
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("fits"), fits));
    ASSERT_TRUE(RegWriteString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("long"), fits + u'x'));
    ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("int"), 5, REG_DWORD));
    ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, QStringLiteral(".pdf"), QStringLiteral("Content Type"),
                               QStringLiteral("application/pdf")));
    QString v = QStringLiteral("stale");
    RegReadStringHKLM(kKey, QStringLiteral("fits"), v);
    EXPECT_EQ(v, fits);
    // A value too long for the buffer, one of another type and a missing one all leave an empty
    // string, replacing "stale" instead of cutting the value short.
    for (const char* name : {"long", "int", "missing"}) {
        v = QStringLiteral("stale");
        RegReadStringHKLM(kKey, QString::fromUtf8(name), v);
        EXPECT_EQ(v, QString()) << name;
    }
    // HKEY_CLASSES_ROOT reads also ignore case in key and value names.
    RegReadStringHKCR(QStringLiteral(".PDF"), QStringLiteral("content type"), v);
    EXPECT_EQ(v, QStringLiteral("application/pdf"));
}

TEST_F(MyUtilsRegistry, HexTextAndBinaryValues)
{
    const struct {
        const char* hex;
        bool ok;
        QByteArray bytes;
    } cases[] = {
        {"6e,01,0C,ff", true, QByteArray("\x6e\x01\x0c\xff", 4)},
        {"6e010c", true, QByteArray("\x6e\x01\x0c", 3)},
        {"abc", true, QByteArray("\xab", 1)},  // an odd last digit is ignored
        {"", true, QByteArray()},
        {"zz", false, QByteArray()},
        {"+1", false, QByteArray()},
        {"1 ", false, QByteArray()},
    };
    for (const auto& c : cases) {
        // ok starts as the opposite of what the row expects, which proves the call sets it.
        bool ok = !c.ok;
        EXPECT_EQ(HexTextToBytes(QString::fromUtf8(c.hex), &ok), c.bytes) << c.hex;
        EXPECT_EQ(ok, c.ok) << c.hex;
    }

    // Text that is not valid hex writes nothing at all.
    RegWriteBinaryHKCU(kKey, QStringLiteral("bad"), QStringLiteral("0g"));
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, QStringLiteral("bad")));

    ResetExplorerPaneSizes();
    const QString sizer = QStringLiteral(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CIDOpen\\Modules\\GlobalSettings\\Sizer");
    // ResetExplorerPaneSizes must store exactly these bytes, as a binary value, under both names
    // of the HKCU Sizer key.
    const QByteArray expected = QByteArray::fromHex("6e0100000000000000000000" "0c030000");
    for (const char* name : {"ReadingPaneSizer", "PreviewPaneSizer"}) {
        const auto v = m_store.readValue(RegHive::HKCU, sizer, QString::fromUtf8(name));
        ASSERT_TRUE(v.has_value()) << name;
        EXPECT_EQ(*v, RegValue::binary(expected)) << name;
    }
}

TEST_F(MyUtilsRegistry, AppliedDpi)
{
    const QString key = QStringLiteral("Control Panel\\Desktop\\WindowMetrics");
    // With no value present the DPI reads as 0.
    EXPECT_EQ(GetAppliedDPI(), 0);
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, key, QStringLiteral("AppliedDPI"), QStringLiteral("144")));
    EXPECT_EQ(GetAppliedDPI(), 0);  // a string is not the integer asked for
    ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, key, QStringLiteral("AppliedDPI"), 144, REG_DWORD));
    EXPECT_EQ(GetAppliedDPI(), 144);
}

TEST_F(MyUtilsRegistry, RegisteredApplicationsNameExistingPrograms)
{
    StringList list;
    // An empty registry has no applications to list, so the call fails.
    EXPECT_FALSE(ListRegisteredApplications(list));

    const QString tool = test::writeFile(QStringLiteral("bin/my tool"), "#!/bin/sh\n");
    const QString editor = test::writeFile(QStringLiteral("bin/editor"), "");
    const QString winApp = test::writeFile(QStringLiteral("apps/Viewer.EXE"), "");
    // The viewer command names its program through this variable, which must be expanded for the
    // program to be found.
    qputenv("QS_TEST_APPS", test::tempPath(QStringLiteral("apps")).toUtf8());
    // The guard unsets the variable on any exit from the test, early ones included.
    const auto unset = qScopeGuard([] { qunsetenv("QS_TEST_APPS"); });
    const QString apps = QStringLiteral("\\Applications\\");
    // Writes the default value of Applications\<app>\shell\<verb>\command under HKEY_CLASSES_ROOT.
    auto command = [&](const char* app, const char* verb, const QString& cmd) {
        ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT,
                                   apps + QString::fromUtf8(app) + QStringLiteral("\\shell\\") +
                                       QString::fromUtf8(verb) + QStringLiteral("\\command"),
                                   QString(), cmd));
    };
    // A quoted program path may contain spaces; the quoted "%1" argument after it is not part of
    // the path.
    command("a-tool", "open", u'"' + tool + QStringLiteral("\" \"%1\""));
    command("b-editor", "edit", editor + QStringLiteral(" --new %1"));
    // The program path is quoted and holds an environment variable, and the "/p" argument is
    // dropped.
    command("c-viewer", "open", QStringLiteral("\"%QS_TEST_APPS%/Viewer.EXE\" /p"));
    // The open command wins over edit, even when it names nothing.
    command("d-both", "open", test::tempRoot() + QStringLiteral("/bin/missing"));
    command("d-both", "edit", editor);
    // The program exists, but a command lengthened by 300 characters of arguments keeps this entry
    // out of the list.
    command("e-long", "open", editor + QStringLiteral(" ") + QString(300, u'x'));
    // A folder is not a program, so f-directory is left out.
    command("f-directory", "open", test::tempPath(QStringLiteral("bin")));
    // g-nocommand has a default value but no shell command key, so nothing is taken from it.
    ASSERT_TRUE(RegWriteString(HKEY_CLASSES_ROOT, apps + QStringLiteral("g-nocommand"), QString(), QStringLiteral("x")));

    // Existing entries stay at the front of the list, and new ones are appended after them.
    list.append(QStringLiteral("kept=1"));
    EXPECT_TRUE(ListRegisteredApplications(list));
    // Each entry is the program's file name, not the key name, then "=" and its full path, in the
    // order of the a- to f- keys.
    EXPECT_EQ(list.lines(), QStringList({QStringLiteral("kept=1"), QStringLiteral("my tool=") + tool,
                                         QStringLiteral("editor=") + editor,
                                         QStringLiteral("Viewer.EXE=") + winApp}));
}
