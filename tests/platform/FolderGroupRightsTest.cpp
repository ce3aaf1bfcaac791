// Folders that the accounts of an office write through their group: what
// one account makes there, under umask 022 or 077, the others write in and
// over; in an account's own folders the umask's rights stay.
#include "platform/ConfinedFolder.h"
#include "platform/PrivateGroup.h"

#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qs;

namespace {

// Ids passed to chown and to the run-as helpers. Alice's own group has the same number as her user
// id. The office group is a separate id that owns the shared folders.
constexpr gid_t kOffice = 4300;
constexpr uid_t kAlice = 4301;
constexpr gid_t kAliceOwn = 4301;

// Gives the permission and special bits (setuid, setgid, sticky and rwx) of path without following
// a final link, and its group through gid when asked. A failed lstat returns 0, which the result
// alone cannot tell apart from a real mode of 0.
mode_t modeOf(const QString& path, gid_t* gid = nullptr)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    if (gid)
        *gid = st.st_gid;
    return st.st_mode & 07777;
}

// As alice under umask: two levels of folders, a new file, a lock, a
// file meant to be private, and a replace of the other user's file that
// an older save left 0644.
int aliceMakes(const QString& office, mode_t umask)
{
    ::umask(umask);
    // The office folder itself is needed for replacing old.ini. The Namings handle covers only the
    // inner folder, which openMaking creates level by level under the current umask.
    const ConfinedFolder top(office);
    const ConfinedFolder namings = ConfinedFolder::openMaking(office + "/Settings/Namings");
    // Each failure returns 1, so the run-as call gives a non-zero result and the test's ASSERT_EQ
    // stops the case.
    if (!namings.isOpen() ||
        namings.createFile(QStringLiteral("n.ini"), "alice\n") != ConfinedFolder::Create::Created ||
        !top.replaceFile(QStringLiteral("old.ini"), "alice\n"))
        return 1;
    // The lock is made with the call's default mode, while "mine" asks for 0600. The test later
    // expects the lock to be group read-write and "mine" to have no group or other bits.
    const int lock = namings.createExclusive(QStringLiteral("n.ini.lock"), O_WRONLY);
    const int own = namings.createExclusive(QStringLiteral("mine"), O_WRONLY, 0600);
    // Both descriptors are checked together. Closing one that is -1 only fails with EBADF.
    const bool made = lock >= 0 && own >= 0;
    ::close(lock);
    ::close(own);
    return made ? 0 : 1;
}

} // namespace

TEST(FolderGroupRights, WhatOneAccountMakesInAGroupFolderTheOthersWrite)
{
    // Every case expects what alice makes to end up in the office group. In setgid folders she
    // runs with the office as her group. In plain ones her first group is her own and the office
    // is only one she belongs to.
    const struct {
        const char* what;
        mode_t umask;
        mode_t folder;
        // Alice's own group is her first; the office's she belongs to too.
        bool member;
    } cases[] = {
        {"setgid folder, umask 022", 022, 02770, false},
        {"setgid folder, umask 077", 077, 02770, false},
        {"plain folder, a member, umask 022", 022, 0770, true},
        {"plain folder, a member, umask 077", 077, 0770, true},
    };
    // Counts the cases so each one gets its own temporary office folder.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString office = test::tempPath(QStringLiteral("office%1").arg(++n));
        // Root owns the office and the office group is its group. Alice is not the owner, so she
        // can write there only through the group bits.
        ASSERT_EQ(::chown(QFile::encodeName(office).constData(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(office).constData(), c.folder), 0);
        test::letOtherUserReach(office);
        // The file belongs to the other account and is left 0644, so the group may only read it.
        // Alice must still be able to replace it, and afterwards the other account must be able to
        // write it.
        const QByteArray old = QFile::encodeName(
            test::writeFile(QStringLiteral("office%1/old.ini").arg(n), "other\n"));
        ASSERT_EQ(::chown(old.constData(), test::kOtherUserId, kOffice), 0);
        ASSERT_EQ(::chmod(old.constData(), 0644), 0);

        const auto make = [&] { return aliceMakes(office, c.umask); };
        ASSERT_EQ(c.member ? test::runAsMember(kAlice, kAliceOwn, kOffice, make)
                           : test::runAsUser(kAlice, kOffice, make),
                  0);

        const QString namings = office + "/Settings/Namings";
        // Both levels must be in the office group with group rwx, even under umask 077. The setgid
        // bit carries over only from a setgid office. For 02770 the check is 02000|070 = 02070;
        // for 0770 it is 070.
        for (const QString& folder : {office + "/Settings", namings}) {
            gid_t gid = 0;
            const mode_t mode = modeOf(folder, &gid);
            EXPECT_EQ(gid, kOffice) << folder.toStdString();
            EXPECT_EQ(mode & 02070, (c.folder & 02000) | 070) << folder.toStdString();
        }
        // Files need group read and write (060) within the group bits. This includes old.ini,
        // which now holds alice's replacement.
        for (const QString& file :
             {namings + "/n.ini", namings + "/n.ini.lock", office + "/old.ini"}) {
            gid_t gid = 0;
            const mode_t mode = modeOf(file, &gid);
            EXPECT_EQ(gid, kOffice) << file.toStdString();
            EXPECT_EQ(mode & 070, mode_t(060)) << file.toStdString();
        }
        // A file asked for as 0600 must not gain group or other bits from the group handling.
        EXPECT_EQ(modeOf(namings + "/mine") & 077, mode_t(0));

        // The other account, whose group the office's is, writes in and over all of it.
        enum Fault { kNewFile = 1, kReplace = 2, kLock = 4, kOld = 8 };
        // Each failed step sets its own bit, so the single result shows which steps failed. The
        // other account runs in the office group under umask 022.
        const int faults = test::runAsUser(test::kOtherUserId, kOffice, [&] {
            ::umask(022);
            const ConfinedFolder dir(namings);
            int f = 0;
            if (dir.createFile(QStringLiteral("b.ini"), "b\n") != ConfinedFolder::Create::Created)
                f |= kNewFile;
            if (!dir.replaceFile(QStringLiteral("n.ini"), "b\n"))
                f |= kReplace;
            const int lock = dir.openRegular(QStringLiteral("n.ini.lock"), O_RDWR);
            f |= lock < 0 ? kLock : 0;
            ::close(lock);
            const int old = ConfinedFolder(office).openRegular(QStringLiteral("old.ini"), O_RDWR);
            f |= old < 0 ? kOld : 0;
            ::close(old);
            return f;
        });
        EXPECT_EQ(faults, 0) << "1 new file, 2 replace, 4 lock, 8 the replaced file";
    }
}

// Alice's own folders, and one her private group may write, keep what her
// umask gives: nothing of hers is opened to anyone.
TEST(FolderGroupRights, TheAccountsOwnFoldersKeepTheUmask)
{
    // Clears the accounts override even when an ASSERT leaves the test early.
    const auto forget = qScopeGuard([] { setAccountsForTests(std::nullopt); });
    // The expected modes are 0666 and 0777 with the umask bits removed. Umask 022 gives 0644 and
    // 0755; umask 077 gives 0600 and 0700. This holds even in the 0770 folder of her private
    // group.
    const struct {
        const char* what;
        mode_t umask;
        mode_t folder;
        bool privateGroup;
        mode_t file, sub;
    } cases[] = {
        {"her folder, umask 022", 022, 0700, false, 0644, 0755},
        {"her folder, umask 077", 077, 0700, false, 0600, 0700},
        {"her private group's folder, umask 022", 022, 0770, true, 0644, 0755},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString home = test::tempPath(QStringLiteral("home%1").arg(++n));
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kAlice, kAliceOwn), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), c.folder), 0);
        test::letOtherUserReach(home);
        // Only the private-group case installs an accounts table. In it, alice's group kAliceOwn
        // lists no members.
        if (c.privateGroup)
            setAccountsForTests(
                AccountsForTests{{{"alice", kAlice, kAliceOwn}}, {{kAliceOwn, {}}}});
        else
            setAccountsForTests(std::nullopt);
        ASSERT_EQ(test::runAsUser(kAlice, kAliceOwn,
                                  [&] {
                                      ::umask(c.umask);
                                      const ConfinedFolder sub =
                                          ConfinedFolder::openMaking(home + "/Settings");
                                      return sub.createFile(QStringLiteral("a.ini"), "a\n") ==
                                                     ConfinedFolder::Create::Created
                                                 ? 0
                                                 : 1;
                                  }),
                  0);
        // The full mode is compared, so a setgid bit or extra group write on the new folder would
        // also fail.
        EXPECT_EQ(modeOf(home + "/Settings"), c.sub);
        EXPECT_EQ(modeOf(home + "/Settings/a.ini"), c.file);
    }
}
