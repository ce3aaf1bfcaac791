// The mounts of the test helpers stay inside the test process: a test killed
// between mount and unmount leaves nothing behind on the machine.
#include "support/ReadOnlyFolder.h"
#include "support/SmallFileSystem.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// True when a mount point lies at path in the mount table of pid.
bool mountedIn(const QString& pid, const QString& path)
{
    QFile f(QStringLiteral("/proc/%1/mountinfo").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Fields: id, parent id, device, root, mount point, ...
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.split(' ').value(4) == QFile::encodeName(path))
            return true;
    return false;
}

TEST(TestMounts, StayInTheTestProcess)
{
    const struct {
        const char* helper;
        std::function<std::shared_ptr<void>(const QString& folder)> mount;
    } helpers[] = {
        {"ReadOnlyFolder",
         [](const QString& folder) {
             auto ro = std::make_shared<qs::test::ReadOnlyFolder>(folder);
             return ro->readOnly() ? std::shared_ptr<void>(ro) : nullptr;
         }},
        {"SmallFileSystem",
         [](const QString& folder) {
             auto fs = std::make_shared<qs::test::SmallFileSystem>(folder);
             return fs->mounted() ? std::shared_ptr<void>(fs) : nullptr;
         }},
    };
    const QString parent = QString::number(::getppid());
    for (const auto& h : helpers) {
        SCOPED_TRACE(h.helper);
        const QString folder = qs::test::tempPath(QLatin1String(h.helper));
        const std::shared_ptr<void> mounted = h.mount(folder);
        if (!mounted || !mountedIn(QStringLiteral("self"), folder))
            GTEST_SKIP() << "no permission to mount here";
        EXPECT_FALSE(mountedIn(parent, folder)) << "the machine sees the test's mount";
    }
}

} // namespace
