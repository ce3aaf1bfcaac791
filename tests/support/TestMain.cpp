// Shared main of every test executable: an offscreen QApplication (a
// QCoreApplication for areas without widgets, QS_TEST_CORE_APP=1), a fixed
// time zone with daylight saving time, the en_US locale, and for every test a
// fresh temporary folder below which all host folders lie (QS_TEST_ROOT), in
// memory where the machine has room for it, with its own kernel-object
// prefix, the caches reset, scripted message boxes and dialogs (an
// unscripted one fails the test), an in-memory credential store and a
// recording shell.
#include "support/BindMount.h"
#include "support/FakeShell.h"
#include "support/TestEnv.h"

#include "platform/CacheReset.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

const char* const kFolderVars[][2] = {
    {"QS_COMMON_APPDATA", "common"},
    {"QS_USER_APPDATA", "user/appdata"},
    {"QS_DOCUMENTS", "user/documents"},
    {"QS_TEMP", "user/temp"},
    {"QS_CONFIG_HOME", "user/config"},
    {"QS_RUNTIME_DIR", "user/run"},
    {"QS_PROGRAM_DIR", "program"},
    {"QS_SYSTEM_DRIVE", "sysdrive"},
    {"QS_REGISTRY_USER_DIR", "registry/user"},
    {"QS_REGISTRY_MACHINE_DIR", "registry/machine"},
};

class PerTestFolders : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_dir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qs-test-XXXXXX"));
        const QString root = m_dir->path();
        qputenv("QS_TEST_ROOT", root.toUtf8());
        for (const auto& v : kFolderVars) {
            const QString p = root + u'/' + QLatin1String(v[1]);
            QDir().mkpath(p);
            qputenv(v[0], p.toUtf8());
        }
        // Named kernel objects and windows of one test never meet another's.
        static int counter = 0;
        qputenv("QS_KOBJ_PREFIX", QStringLiteral("qst%1_%2_")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(++counter)
                                      .toUtf8());
        qs::resetAllCaches();
        qs::setMessageService(&qs::test::messages());
        qs::setModalRunner(&qs::test::dialogs());
        // Never the desktop's keychain from a test.
        qs::test::credentials().clear();
        qs::test::credentials().setAvailable(true);
        qs::setCredentialStore(&qs::test::credentials());
        qs::test::shell().reset();
        qs::setShell(&qs::test::shell());
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        qs::test::messages().verifyAndReset();
        qs::test::dialogs().verifyAndReset();
        qs::setClock(nullptr);
        qs::setShell(nullptr);
        qs::setCredentialStore(nullptr);
        qs::resetAllCaches();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Every save of the program syncs its file, and on a disk that builds keep
// busy one sync can take a second; none of the tests' checks depends on the
// disk. An explicit TMPDIR is kept, and so is the disk for an area that
// asks for it (QS_TEST_DISK_TEMP=1); the memory file system is taken only
// with room to spare (containers often give it a few MiB).
void useMemoryTempFolder()
{
    constexpr char kShm[] = "/dev/shm";
    constexpr qint64 kRoomBytes = qint64(1) << 30;
    if (qEnvironmentVariableIsSet("TMPDIR") ||
        qEnvironmentVariableIntValue("QS_TEST_DISK_TEMP") == 1)
        return;
    struct statfs fs {};
    if (::statfs(kShm, &fs) != 0 || fs.f_type != TMPFS_MAGIC ||
        qint64(fs.f_bavail) * qint64(fs.f_bsize) < kRoomBytes || ::access(kShm, W_OK | X_OK) != 0)
        return;
    // Peers and the emulator inherit it.
    qputenv("TMPDIR", kShm);
}

// The mounts that tests make (ReadOnlyFolder, SmallFileSystem) go away with
// this process, also when it is killed halfway: where it may, it takes a
// mount namespace of its own, from which no mount propagates back. Before
// any thread starts, as unshare requires. Where that is refused, or the
// namespace cannot be made private, the process stays in the machine's
// namespace and the helpers' own unmounting is all there is.
void usePrivateMounts()
{
    const int machine = ::open("/proc/self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (machine < 0)
        return;
    if (::unshare(CLONE_NEWNS) == 0) {
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            qs::test::setOwnMountNamespace(true);
        else
            ::setns(machine, CLONE_NEWNS);
    }
    ::close(machine);
}

} // namespace

int main(int argc, char** argv)
{
    usePrivateMounts();
    useMemoryTempFolder();
    // A test may start this program again on a virtual screen of its own
    // ("offscreen:configfile=...", or an X server with a window manager);
    // every other run gets the default screen.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen:")) &&
        !qEnvironmentVariableIsSet("QS_TEST_MANAGED_SCREEN"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LC_ALL", "en_US.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        static QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/qs-run-XXXXXX"));
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (qEnvironmentVariableIntValue("QS_TEST_CORE_APP") == 1)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PerTestFolders);
    return RUN_ALL_TESTS();
}
