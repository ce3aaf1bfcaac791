// The user's own group: under umask 002 with a group per user, the user's
// folders are group-writable, and the user's own links in them still lead
// where the user meant; a group that others share, or that an access list
// opens to others, does not count as the user's own.
#include "platform/PrivateGroup.h"
#include "platform/AtomicFile.h"
#include "platform/ConfinedFolder.h"

#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <utility>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace qs;

namespace {

constexpr gid_t kOwnGroup = 4242;
constexpr gid_t kOtherGroup = 4243;

// An access list that lets the other user write the folder as well; its
// mask (rwx) becomes the folder's group bits. False where the file system
// keeps no access lists.
bool letOtherUserWriteByAccessList(const QString& folder)
{
    const struct {
        quint16 tag;
        quint16 perm;
        quint32 id;
    } entries[] = {
        {0x01, 7, quint32(-1)},        // the owner
        {0x02, 7, test::kOtherUserId}, // the other user
        {0x04, 5, quint32(-1)},        // the group
        {0x10, 7, quint32(-1)},        // the mask
        {0x20, 5, quint32(-1)},        // everyone
    };
    QByteArray acl;
    const quint32 version = 2;
    acl.append(reinterpret_cast<const char*>(&version), sizeof version);
    for (const auto& e : entries) {
        acl.append(reinterpret_cast<const char*>(&e.tag), sizeof e.tag);
        acl.append(reinterpret_cast<const char*>(&e.perm), sizeof e.perm);
        acl.append(reinterpret_cast<const char*>(&e.id), sizeof e.id);
    }
    return ::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_access",
                      acl.constData(), size_t(acl.size()), 0) == 0;
}

class TestAccounts {
public:
    explicit TestAccounts(AccountsForTests a) { setAccountsForTests(std::move(a)); }
    ~TestAccounts() { setAccountsForTests(std::nullopt); }
    TestAccounts(const TestAccounts&) = delete;
    TestAccounts& operator=(const TestAccounts&) = delete;
};

} // namespace

// The user's link in a folder that the group may write is followed only
// where the group is the user's alone: the user's primary group, no one
// else's, its member list naming no one else, no access list opening the
// folder to others. Whatever the account database leaves untold counts as
// shared.
TEST(PrivateGroup, TheUsersLinkIsFollowedWhereOnlyTheUsersOwnGroupMayWrite)
{
    const QString target = test::writeFile(QStringLiteral("dotfiles/COM.ini"), "mine\n");
    const AccountsForTests::User me{"me", ::geteuid(), kOwnGroup};
    const AccountsForTests::User bob{"bob", ::geteuid() + 1, kOwnGroup};
    const AccountsForTests::Group own{kOwnGroup, {}};
    const struct {
        const char* what;
        mode_t mode;
        gid_t folderGroup;
        AccountsForTests accounts;
        bool accessList;
        bool followed;
    } cases[] = {
        {"the user's own group", 0775, kOwnGroup, {{me}, {own}}, false, true},
        {"its members are the user alone",
         0775,
         kOwnGroup,
         {{me}, {{kOwnGroup, {"me"}}}},
         false,
         true},
        {"the group may not write", 0755, kOtherGroup, {}, false, true},
        {"another user's primary group too", 0775, kOwnGroup, {{me, bob}, {own}}, false, false},
        {"another member", 0775, kOwnGroup, {{me}, {{kOwnGroup, {"me", "bob"}}}}, false, false},
        {"not the user's primary group",
         0775,
         kOtherGroup,
         {{me}, {own, {kOtherGroup, {}}}},
         false,
         false},
        {"no group entry", 0775, kOwnGroup, {{me}, {}}, false, false},
        {"no account", 0775, kOwnGroup, {{bob}, {own}}, false, false},
        {"everyone may write", 0777, kOwnGroup, {{me}, {own}}, false, false},
        {"an access list lets another user write", 0755, kOwnGroup, {{me}, {own}}, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = test::tempPath(QStringLiteral("home%1/.config").arg(++n));
        const QByteArray native = QFile::encodeName(folder);
        ASSERT_EQ(::chown(native.constData(), uid_t(-1), c.folderGroup), 0);
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        if (c.accessList && !letOtherUserWriteByAccessList(folder)) {
            EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
            continue;
        }
        const QString link = folder + QStringLiteral("/COMData.ini");
        ASSERT_TRUE(QFile::link(target, link));
        const TestAccounts accounts(c.accounts);

        QByteArray bytes;
        EXPECT_EQ(ConfinedFolder::readRegularPath(link, 1024, &bytes),
                  c.followed ? ConfinedFolder::Read::Ok : ConfinedFolder::Read::NotRegular);
        EXPECT_EQ(bytes, c.followed ? QByteArray("mine\n") : QByteArray());
        EXPECT_EQ(saveFileAtomically(link, "saved\n"), c.followed);
        EXPECT_EQ(test::readFile(target),
                  c.followed ? QByteArray("saved\n") : QByteArray("mine\n"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (c.followed)
            test::writeFile(QStringLiteral("dotfiles/COM.ini"), "mine\n");
    }
}

// An ordinary user of this system whose group is private, under umask 002:
// the folders the program makes are group-writable, and the user's own link
// in them is read and saved through. No account of the system's own is
// made up: the account database is the system's.
TEST(PrivateGroup, AnOrdinaryUserUnderUmask002ReadsAndSavesThroughTheirLink)
{
    // An account of the system whose group is its own, as the system tells.
    // The list is read whole before any child looks at the database.
    QList<std::pair<uid_t, gid_t>> accounts;
    ::setpwent();
    for (passwd* pw = ::getpwent(); pw && accounts.size() < 64; pw = ::getpwent())
        if (pw->pw_uid != 0 && pw->pw_uid != test::kOtherUserId)
            accounts.append({pw->pw_uid, pw->pw_gid});
    ::endpwent();
    uid_t uid = 0;
    gid_t gid = 0;
    for (const auto& [u, g] : accounts) {
        if (test::runAsUser(u, g, [g = g] { return isUsersPrivateGroup(g) ? 1 : 0; }) == 1) {
            uid = u;
            gid = g;
            break;
        }
    }
    if (uid == 0)
        GTEST_SKIP() << "no account here has a group of its own";

    const QString home = test::tempPath(QStringLiteral("home/user"));
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), uid, gid), 0);
    test::letOtherUserReach(home);
    const QString settings = home + QStringLiteral("/.config/Quillstack/Settings");
    const QString link = settings + QStringLiteral("/COMData.ini");
    const QString target = home + QStringLiteral("/dotfiles/COM.ini");
    enum Fault { kNotUmask002 = 1, kSetup = 2, kRead = 4, kSave = 8, kNotThrough = 16 };
    const int faults = test::runAsUser(uid, gid, [&] {
        ::umask(002);
        const ConfinedFolder dir = ConfinedFolder::openMaking(settings);
        const ConfinedFolder dotfiles = ConfinedFolder::openMaking(QFileInfo(target).path());
        struct stat st {};
        int f = 0;
        if (::fstat(dir.fd(), &st) != 0 || (st.st_mode & 0777) != 0775 || st.st_gid != gid)
            f |= kNotUmask002;
        if (dotfiles.createFile(QStringLiteral("COM.ini"), "mine\n") !=
                ConfinedFolder::Create::Created ||
            !QFile::link(target, link))
            return f | kSetup;
        QByteArray bytes;
        if (ConfinedFolder::readRegularPath(link, 1024, &bytes) != ConfinedFolder::Read::Ok ||
            bytes != "mine\n")
            f |= kRead;
        if (!saveFileAtomically(link, "saved\n"))
            f |= kSave;
        QByteArray after;
        if (dotfiles.readRegular(QStringLiteral("COM.ini"), 1024, &after) !=
                ConfinedFolder::Read::Ok ||
            after != "saved\n" || !QFileInfo(link).isSymLink())
            f |= kNotThrough;
        return f;
    });
    EXPECT_EQ(faults, 0) << "1 folders not 0775 in the user's group, 2 setup, 4 read refused, "
                            "8 save refused, 16 not saved through the link";
}
