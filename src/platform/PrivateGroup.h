#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include <sys/types.h>

namespace qs {

// Whether gid is this user's own group (one user, one group, as several
// systems make every user): the primary group of the user's account, which
// no other account has as its primary group and whose member list names no
// one but the user. Under such a group a folder the group may write is
// written by nobody else; under umask 002 the user's folders are so.
// Anything the account database does not tell plainly (no account, no
// group entry, a database too long to look through) is not the user's own.
bool isUsersPrivateGroup(gid_t gid);

// The account database that isUsersPrivateGroup looks in, for tests; none
// (the default, and after the harness forgets caches) is the system's.
struct AccountsForTests {
    struct User {
        QByteArray name;
        uid_t uid = 0;
        gid_t gid = 0;
    };
    struct Group {
        gid_t gid = 0;
        QList<QByteArray> members;
    };
    QList<User> users;
    QList<Group> groups;
};
void setAccountsForTests(std::optional<AccountsForTests> accounts);

} // namespace qs
