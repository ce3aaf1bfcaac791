#include "platform/PrivateGroup.h"

#include "platform/CacheReset.h"

#include <QMutex>

#include <cerrno>
#include <utility>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace qs {

namespace {

// Bounds on what another party's account database makes us read.
constexpr int kMaxAccounts = 100000;
constexpr size_t kFirstBuffer = 4096;
constexpr size_t kMaxBuffer = size_t(1) << 20;

struct Account {
    QByteArray name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Guards the tests' database and the system's enumeration of accounts,
// whose position the process shares.
QMutex& accountsMutex()
{
    static QMutex m;
    return m;
}

std::optional<AccountsForTests>& testAccounts()
{
    static std::optional<AccountsForTests> accounts;
    return accounts;
}

void forgetTestAccounts()
{
    QMutexLocker lock(&accountsMutex());
    testAccounts().reset();
}

QS_REGISTER_CACHE_RESET(&forgetTestAccounts);

// Runs a lookup of the *_r kind with a buffer that grows while it is too
// small, up to kMaxBuffer; the lookup's own result otherwise.
template <class Lookup> int withBuffer(std::vector<char>& buf, Lookup lookup)
{
    if (buf.empty())
        buf.resize(kFirstBuffer);
    for (;;) {
        const int rc = lookup(buf.data(), buf.size());
        if (rc != ERANGE || buf.size() >= kMaxBuffer)
            return rc;
        buf.resize(buf.size() * 2);
    }
}

std::optional<Account> accountOf(uid_t uid)
{
    if (const auto& t = testAccounts()) {
        for (const AccountsForTests::User& u : t->users)
            if (u.uid == uid)
                return Account{u.name, u.uid, u.gid};
        return std::nullopt;
    }
    std::vector<char> buf;
    passwd pw{};
    passwd* found = nullptr;
    const int rc =
        withBuffer(buf, [&](char* b, size_t n) { return ::getpwuid_r(uid, &pw, b, n, &found); });
    if (rc != 0 || !found)
        return std::nullopt;
    return Account{QByteArray(pw.pw_name), pw.pw_uid, pw.pw_gid};
}

// The names the group's entry lists as members; none when there is no
// entry or it could not be read whole.
std::optional<QList<QByteArray>> membersOf(gid_t gid)
{
    if (const auto& t = testAccounts()) {
        for (const AccountsForTests::Group& g : t->groups)
            if (g.gid == gid)
                return g.members;
        return std::nullopt;
    }
    std::vector<char> buf;
    group gr{};
    group* found = nullptr;
    const int rc =
        withBuffer(buf, [&](char* b, size_t n) { return ::getgrgid_r(gid, &gr, b, n, &found); });
    if (rc != 0 || !found)
        return std::nullopt;
    QList<QByteArray> members;
    for (char** m = gr.gr_mem; m && *m; ++m) {
        if (members.size() >= kMaxAccounts)
            return std::nullopt;
        members.append(QByteArray(*m));
    }
    return members;
}

// Whether an account of another user has gid as its primary group; none
// when the database could not be looked through to its end.
std::optional<bool> othersHavePrimary(gid_t gid, uid_t uid)
{
    if (const auto& t = testAccounts()) {
        for (const AccountsForTests::User& u : t->users)
            if (u.gid == gid && u.uid != uid)
                return true;
        return false;
    }
    std::vector<char> buf;
    std::optional<bool> result = false;
    ::setpwent();
    for (int seen = 0;; ++seen) {
        passwd pw{};
        passwd* found = nullptr;
        const int rc =
            withBuffer(buf, [&](char* b, size_t n) { return ::getpwent_r(&pw, b, n, &found); });
        if (rc == ENOENT || (rc == 0 && !found))
            break;
        if (rc != 0 || seen >= kMaxAccounts) {
            result = std::nullopt;
            break;
        }
        if (pw.pw_gid == gid && pw.pw_uid != uid) {
            result = true;
            break;
        }
    }
    ::endpwent();
    return result;
}

} // namespace

bool isUsersPrivateGroup(gid_t gid)
{
    QMutexLocker lock(&accountsMutex());
    const uid_t uid = ::geteuid();
    const std::optional<Account> user = accountOf(uid);
    if (!user || user->gid != gid)
        return false;
    const std::optional<QList<QByteArray>> members = membersOf(gid);
    if (!members)
        return false;
    for (const QByteArray& name : *members)
        if (name != user->name)
            return false;
    return othersHavePrimary(gid, uid) == false;
}

void setAccountsForTests(std::optional<AccountsForTests> accounts)
{
    QMutexLocker lock(&accountsMutex());
    testAccounts() = std::move(accounts);
}

} // namespace qs
