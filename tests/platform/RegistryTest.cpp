/*
 * Checks the registry stores against one shared contract. Each parameterized test runs once on a
 * MemoryRegistry and once on a FileRegistry built by makeStore. For the file kind, a second, fresh
 * FileRegistry rereads the hive, so only what reached disk passes. The FileRegistry tests then
 * cover two instances sharing one hive file, file modes, a read-only machine folder, a hive file
 * that does not parse, and a full disk; where the process cannot mount, those tests skip. The last
 * test swaps the process-wide store through setRegistry and registry().
 */
#include "platform/Registry.h"
#include "support/LogCapture.h"
#include "support/ReadOnlyFolder.h"
#include "support/SmallFileSystem.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace qs;

namespace {

// Every store must behave the same; the file store is checked through a
// fresh instance too, so what it claims was saved really is on disk.
enum class Kind { Memory, File };

// Each call returns a new, independent store object; two file stores read the same hive files,
// which is how the tests reread from disk.
std::unique_ptr<RegistryStore> makeStore(Kind kind)
{
    if (kind == Kind::Memory)
        return std::make_unique<MemoryRegistry>();
    return std::make_unique<FileRegistry>();
}

// Parameter type only; the fixture holds no state, so each test builds its own store.
class RegistryStoreTest : public testing::TestWithParam<Kind> {};

// Returns the permission bits of path, such as 0600, or -1 when stat fails, so a missing file
// never matches an expected mode.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Masking with 0777 drops the file-type bits and the setuid, setgid and sticky bits, leaving
    // only read, write and execute for owner, group and others.
    return static_cast<int>(st.st_mode & 0777);
}

} // namespace

// Every value type is written, then read back from the same store and, for the file kind, from a
// new instance; each read must equal the written value, and the key must hold exactly as many
// names as there are cases, so no write was lost or doubled.
TEST_P(RegistryStoreTest, TypedValuesRoundTrip)
{
    auto store = makeStore(GetParam());
    const QString key = QStringLiteral("Software\\Quillstack\\Settings");
    // The cases cover quotes, CR/LF, non-ASCII text, embedded NUL bytes, the largest DWORD, empty
    // list entries, the unnamed default value and a leading byte-order mark, which must survive
    // rather than be stripped.
    const struct {
        const char* name;
        RegValue value;
    } cases[] = {
        {"Text", RegValue::string(QStringLiteral("Gr\u00FC\u00DFe \"quoted\"\r\nline"))},
        {"Path", RegValue::expandString(QStringLiteral("%HOME%/x"))},
        {"Bytes", RegValue::binary(QByteArray("\x00\xFF\x10", 3))},
        {"Small", RegValue::dword(7)},
        {"Max", RegValue::dword(0xFFFFFFFFu)},
        {"List", RegValue::multiString({QStringLiteral("a"), QString(), QStringLiteral("c")})},
        {"", RegValue::string(QStringLiteral("default value"))},
        {"Empty", RegValue::string(QString())},
        // A leading byte-order mark is part of the text.
        {"Bom", RegValue::string(QStringLiteral("\uFEFFmarked"))},
        {"BomList", RegValue::multiString({QStringLiteral("\uFEFF"), QStringLiteral("\uFEFFb")})},
    };
    // ASSERT ends the test at the first refused write, since every later read would fail for the
    // same reason.
    for (const auto& c : cases)
        ASSERT_TRUE(store->writeValue(RegHive::HKCU, key, QString::fromUtf8(c.name), c.value))
            << c.name;

    // Null for the memory kind; the loop below skips it, so memory stores are checked once and
    // file stores twice.
    auto reread = GetParam() == Kind::File ? makeStore(Kind::File) : nullptr;
    for (RegistryStore* s : {store.get(), reread.get()}) {
        if (!s)
            continue;
        for (const auto& c : cases) {
            const auto v = s->readValue(RegHive::HKCU, key, QString::fromUtf8(c.name));
            ASSERT_TRUE(v.has_value()) << c.name;
            EXPECT_EQ(*v, c.value) << c.name;
        }
        // The count must be 10, one per case, the empty name included.
        EXPECT_EQ(s->valueNames(RegHive::HKCU, key)->size(), int(std::size(cases)));
    }

    // A value of the wrong form is refused and changes nothing.
    EXPECT_FALSE(store->writeValue(RegHive::HKCU, key, QStringLiteral("Small"),
                                   RegValue{REG_DWORD, QStringLiteral("7")}));
    // A value built from the raw type number 5 and data 1 is refused as well; Small must still
    // read 7 afterwards, so the refused write to it left the stored DWORD untouched.
    EXPECT_FALSE(store->writeValue(RegHive::HKCU, key, QStringLiteral("Other"), RegValue{5, 1}));
    EXPECT_EQ(store->readValue(RegHive::HKCU, key, QStringLiteral("Small"))->data.value<quint32>(),
              7u);
}

// Key paths and value names compare without regard to case, and leading and trailing backslashes
// are ignored. Listings return the spelling of the first write.
TEST_P(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirCase)
{
    auto store = makeStore(GetParam());
    ASSERT_TRUE(store->writeValue(RegHive::HKLM, QStringLiteral("\\Software\\MixedCase\\"),
                                  QStringLiteral("ValueName"), RegValue::dword(1)));
    // Written again under other cases: same key, same value, first spelling kept.
    ASSERT_TRUE(store->writeValue(RegHive::HKLM, QStringLiteral("SOFTWARE\\mixedcase"),
                                  QStringLiteral("VALUENAME"), RegValue::dword(2)));
    // createKey makes a key with no values, so Software gains a second sub-key.
    ASSERT_TRUE(store->createKey(RegHive::HKLM, QStringLiteral("software\\Beta")));

    EXPECT_TRUE(store->keyExists(RegHive::HKLM, QStringLiteral("software\\MIXEDCASE")));
    EXPECT_TRUE(store->keyExists(RegHive::HKLM, QString())); // the root always exists
    EXPECT_FALSE(store->keyExists(RegHive::HKLM, QStringLiteral("Software\\Mixed")));
    EXPECT_FALSE(store->keyExists(RegHive::HKCU, QStringLiteral("Software"))); // hives are apart
    // Beta comes before MixedCase though it was created later, so listings are expected in name
    // order, not creation order.
    EXPECT_EQ(*store->subKeyNames(RegHive::HKLM, QStringLiteral("Software")),
              QStringList({"Beta", "MixedCase"}));
    EXPECT_EQ(*store->valueNames(RegHive::HKLM, QStringLiteral("software\\mixedcase")),
              QStringList({"ValueName"}));
    // The second write replaced the DWORD, and a name in any case reads 2.
    EXPECT_EQ(store
                  ->readValue(RegHive::HKLM, QStringLiteral("Software\\MixedCase"),
                              QStringLiteral("valuename"))
                  ->data.value<quint32>(),
              2u);
    // A missing key yields an empty optional, not an empty list, so callers can tell an absent key
    // from an empty one.
    EXPECT_FALSE(store->subKeyNames(RegHive::HKLM, QStringLiteral("Nope")).has_value());
    EXPECT_FALSE(store->readValue(RegHive::HKLM, QStringLiteral("Nope"), QString()).has_value());
}

// Deletes match without regard to case, return false when nothing is there, remove a key with its
// whole subtree and refuse the root; the result is checked on a fresh file store when there is
// one.
TEST_P(RegistryStoreTest, DeletesValuesAndWholeKeys)
{
    auto store = makeStore(GetParam());
    const QString app = QStringLiteral("Software\\App");
    ASSERT_TRUE(store->writeValue(RegHive::HKCU, app + QStringLiteral("\\A\\Deep"),
                                  QStringLiteral("x"), RegValue::dword(1)));
    ASSERT_TRUE(store->writeValue(RegHive::HKCU, app, QStringLiteral("Keep"), RegValue::dword(1)));
    ASSERT_TRUE(store->writeValue(RegHive::HKCU, app, QStringLiteral("Drop"), RegValue::dword(1)));

    // Deleting under another case succeeds; the second attempt returns false because the value is
    // already gone.
    EXPECT_TRUE(store->deleteValue(RegHive::HKCU, app, QStringLiteral("DROP")));
    EXPECT_FALSE(store->deleteValue(RegHive::HKCU, app, QStringLiteral("Drop")));
    // A value under a key that does not exist is also just a false result.
    EXPECT_FALSE(store->deleteValue(RegHive::HKCU, QStringLiteral("Missing"), QStringLiteral("x")));
    EXPECT_TRUE(
        store->deleteKey(RegHive::HKCU, QStringLiteral("software\\app\\a"))); // with sub-keys
    // A went with Deep below it, so deleting A again fails.
    EXPECT_FALSE(store->deleteKey(RegHive::HKCU, QStringLiteral("Software\\App\\A")));
    EXPECT_FALSE(store->deleteKey(RegHive::HKCU, QString())); // never the root

    auto check = GetParam() == Kind::File ? makeStore(Kind::File) : nullptr;
    // For the file kind only the fresh instance is checked, which proves the deletes reached disk.
    RegistryStore& s = check ? *check : *store;
    EXPECT_FALSE(s.keyExists(RegHive::HKCU, app + QStringLiteral("\\A\\Deep")));
    EXPECT_EQ(*s.valueNames(RegHive::HKCU, app), QStringList({"Keep"}));
    // App keeps no sub-keys, so removing A must not leave an empty A behind.
    EXPECT_TRUE(s.subKeyNames(RegHive::HKCU, app)->isEmpty());
}

// A 1000-level key path must be refused whole by both writeValue and createKey, leaving no part of
// it, while the hive keeps working in this store and in a fresh one.
TEST_P(RegistryStoreTest, KeysTooDeepToReadBackAreRefused)
{
    auto store = makeStore(GetParam());
    ASSERT_TRUE(store->writeValue(RegHive::HKCU, QStringLiteral("Software\\Kept"),
                                  QStringLiteral("v"), RegValue::dword(1)));
    QStringList parts;
    for (int i = 0; i < 1000; ++i)
        parts.append(QStringLiteral("k%1").arg(i));
    // Joined with backslashes into k0\k1\...\k999.
    const QString deep = parts.join(u'\\');
    EXPECT_FALSE(store->writeValue(RegHive::HKCU, deep, QStringLiteral("v"), RegValue::dword(2)));
    EXPECT_FALSE(store->createKey(RegHive::HKCU, deep));
    // Not even the first level, k0, is created, so a refused path is all or nothing.
    EXPECT_FALSE(store->keyExists(RegHive::HKCU, parts.first()));

    // The hive stays readable and writable, in this process and the next.
    ASSERT_TRUE(store->writeValue(RegHive::HKCU, QStringLiteral("Software\\Kept"),
                                  QStringLiteral("w"), RegValue::dword(3)));
    auto reread = GetParam() == Kind::File ? makeStore(Kind::File) : nullptr;
    for (RegistryStore* s : {store.get(), reread.get()}) {
        if (!s)
            continue;
        // The value written before the refused path is still there, and writes still succeed, in
        // the first store and in the reread one.
        EXPECT_EQ(
            s->readValue(RegHive::HKCU, QStringLiteral("Software\\Kept"), QStringLiteral("v")),
            RegValue::dword(1));
        EXPECT_TRUE(s->writeValue(RegHive::HKCU, QStringLiteral("Software\\Other"),
                                  QStringLiteral("x"), RegValue::dword(4)));
    }
}

// Runs every TEST_P above once per store kind, with Memory and File as the readable suffixes in
// the test names.
INSTANTIATE_TEST_SUITE_P(Stores, RegistryStoreTest, testing::Values(Kind::Memory, Kind::File),
                         [](const auto& info) {
                             return std::string(info.param == Kind::Memory ? "Memory" : "File");
                         });

// Two FileRegistry objects share one hive file. Each read and write must see the other's latest
// file rather than a cached tree, and a write merges onto the current file. The test then checks
// where hive files live and their modes.
TEST(FileRegistry, SeesAnotherWritersChangesAndKeepsModes)
{
    FileRegistry a;
    FileRegistry b;
    ASSERT_TRUE(
        a.writeValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("v"), RegValue::dword(1)));
    EXPECT_EQ(
        b.readValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("v"))->data.value<quint32>(),
        1u);
    // b changes the file after both read it; a must not keep its old picture.
    ASSERT_TRUE(
        b.writeValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("v"), RegValue::dword(2)));
    ASSERT_TRUE(
        b.writeValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("w"), RegValue::dword(3)));
    // a must read 2, which b wrote after a had already read the file.
    EXPECT_EQ(
        a.readValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("v"))->data.value<quint32>(),
        2u);
    // ...and a's next change keeps b's value instead of writing its stale tree back.
    ASSERT_TRUE(
        a.writeValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("x"), RegValue::dword(4)));
    // All three names must be present; w and the updated v exist only in b's write, so a stale
    // tree written back by a would lose them.
    EXPECT_EQ(*b.valueNames(RegHive::HKCU, QStringLiteral("K")), QStringList({"v", "w", "x"}));

    // The machine hive needs a write before its file exists and its mode can be read.
    ASSERT_TRUE(
        a.writeValue(RegHive::HKLM, QStringLiteral("K"), QStringLiteral("v"), RegValue::dword(1)));
    // Hive files live under the temporary root, one JSON file per hive, named after the hive.
    EXPECT_EQ(FileRegistry::hiveFile(RegHive::HKCU),
              test::tempRoot() + QStringLiteral("/registry/user/HKEY_CURRENT_USER.json"));
    // The user's hive is private to its owner (rw-------), while the machine hive can be read by
    // everyone (rw-r--r--).
    EXPECT_EQ(modeOf(FileRegistry::hiveFile(RegHive::HKCU)), 0600);
    EXPECT_EQ(modeOf(FileRegistry::hiveFile(RegHive::HKLM)), 0644);
    // HKCR is stored with the machine hives, so the read-only test below covers it too.
    EXPECT_TRUE(FileRegistry::hiveFile(RegHive::HKCR)
                    .startsWith(test::tempRoot() + QStringLiteral("/registry/machine/")));
}

// With the machine folder read-only, each change to HKLM or HKCR must fail and leave the hive as
// before, both in memory and on disk, while the HKCU hive stays writable.
TEST(FileRegistry, MachineHiveInAFolderTheUserCannotWrite)
{
    FileRegistry store;
    ASSERT_TRUE(store.writeValue(RegHive::HKLM, QStringLiteral("Software\\Q"), QStringLiteral("v"),
                                 RegValue::string(QStringLiteral("before"))));
    // The folder comes from QS_REGISTRY_MACHINE_DIR; the write above made the hive file exist
    // before the folder is locked.
    test::ReadOnlyFolder machine(qEnvironmentVariable("QS_REGISTRY_MACHINE_DIR"));
    // If the process can still write the folder, as root can, the refusal cannot be shown, so the
    // test skips.
    if (!machine.readOnly())
        GTEST_SKIP() << "this process writes read-only folders and may not mount (root)";

    EXPECT_FALSE(store.writeValue(RegHive::HKLM, QStringLiteral("Software\\Q"), QStringLiteral("v"),
                                  RegValue::string(QStringLiteral("after"))));
    EXPECT_FALSE(store.createKey(RegHive::HKCR, QStringLiteral(".txt")));
    EXPECT_FALSE(store.deleteKey(RegHive::HKLM, QStringLiteral("Software\\Q")));
    // A refused change leaves no trace, in memory or on disk; reading still works.
    EXPECT_EQ(
        store.readValue(RegHive::HKLM, QStringLiteral("Software\\Q"), QStringLiteral("v"))->data,
        QStringLiteral("before"));
    EXPECT_FALSE(store.keyExists(RegHive::HKCR, QStringLiteral(".txt")));
    // A new instance reads the file itself, which proves no partial write landed on disk.
    EXPECT_EQ(FileRegistry()
                  .readValue(RegHive::HKLM, QStringLiteral("Software\\Q"), QStringLiteral("v"))
                  ->data,
              QStringLiteral("before"));
    // The user's hive is unaffected.
    EXPECT_TRUE(store.writeValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("v"),
                                 RegValue::dword(1)));
}

// A hive file that does not parse is reported once, as a warning naming the file. It reads as
// having no keys, and writes fail, so the file's bytes stay on disk unchanged.
TEST(FileRegistry, UnreadableFileIsNeverOverwritten)
{
    const QString path = FileRegistry::hiveFile(RegHive::HKCU);
    test::writeFile(QStringLiteral("registry/user/HKEY_CURRENT_USER.json"), "{ not json");
    FileRegistry store;
    {
        // Said in the host services' own log category, naming the file.
        test::LogCapture log("qs.platform");
        EXPECT_FALSE(store.keyExists(RegHive::HKCU, QStringLiteral("Software")));
        // Exactly one warning is expected for this one read.
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings().front().contains(path)) << log.warnings().front().toStdString();
    }
    EXPECT_FALSE(store.writeValue(RegHive::HKCU, QStringLiteral("K"), QStringLiteral("v"),
                                  RegValue::dword(1)));
    // The file still holds exactly its original bytes.
    EXPECT_EQ(test::readFile(path), QByteArray("{ not json"));
}

// After the small file system is filled, a value of 12 * 1024 = 12288 characters does not fit. The
// failed write must leave the hive readable with its old value, and a later instance must be able
// to write it again.
TEST(FileRegistry, ChangeThatDoesNotFitOnTheDiskKeepsTheHive)
{
    // The small file system is mounted over the user hive folder named by QS_REGISTRY_USER_DIR.
    test::SmallFileSystem fs(qEnvironmentVariable("QS_REGISTRY_USER_DIR"));
    if (!fs.mounted())
        GTEST_SKIP() << "no permission to mount a small file system here";
    const QString key = QStringLiteral("Software\\Quillstack\\Settings");
    ASSERT_TRUE(FileRegistry().writeValue(RegHive::HKCU, key, QStringLiteral("Name"),
                                          RegValue::string(QStringLiteral("old"))));
    fs.fill(4096);
    EXPECT_FALSE(FileRegistry().writeValue(RegHive::HKCU, key, QStringLiteral("Big"),
                                           RegValue::string(QString(12 * 1024, u'x'))));
    // Every later process still reads the values, and may change them.
    FileRegistry later;
    const auto v = later.readValue(RegHive::HKCU, key, QStringLiteral("Name"));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, RegValue::string(QStringLiteral("old")));
    // The failed value must not appear, even in part, to a later reader.
    EXPECT_FALSE(later.readValue(RegHive::HKCU, key, QStringLiteral("Big")).has_value());
    EXPECT_TRUE(later.writeValue(RegHive::HKCU, key, QStringLiteral("Name"),
                                 RegValue::string(QStringLiteral("new"))));
}

// setRegistry installs a store that registry() returns until setRegistry(nullptr) restores the
// default, which does not see the fake's keys. MemoryRegistry can also mark a hive read-only.
TEST(RegistryAccessor, InstalledStoreIsUsedUntilRemoved)
{
    MemoryRegistry fake;
    setRegistry(&fake);
    ASSERT_TRUE(
        registry().writeValue(RegHive::HKCU, QStringLiteral("K"), QString(), RegValue::dword(1)));
    setRegistry(nullptr);
    // After removal, registry() no longer reaches the fake, whose key is still there.
    EXPECT_FALSE(registry().keyExists(RegHive::HKCU, QStringLiteral("K")));
    EXPECT_TRUE(fake.keyExists(RegHive::HKCU, QStringLiteral("K")));

    fake.setReadOnly(RegHive::HKLM, true);
    EXPECT_FALSE(
        fake.writeValue(RegHive::HKLM, QStringLiteral("K"), QString(), RegValue::dword(1)));
    // The refused write to the read-only hive created no key either.
    EXPECT_FALSE(fake.keyExists(RegHive::HKLM, QStringLiteral("K")));
}
