#include "portal/PortalCore.h"
#include "portal/net/PortalUrls.h"

#include "platform/Clock.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

PortalSession signedInSession()
{
    PortalSession s;
    s.PortalAccount.ID = 7;
    s.PortalGroupID = QStringLiteral("g/1");
    s.PortalAccessToken = QStringLiteral("t+k&x=y");
    return s;
}

TEST(PortalUrls, EveryTemplateEncodesItsValues)
{
    const PortalSession s = signedInSession();
    const QString tok = QStringLiteral("access_token=t%2Bk%26x%3Dy");
    const QString grp = QStringLiteral("v2/accounts/7/groups/g%2F1/files");
    struct Case {
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {AccountsUrl(s), "v2/accounts?" + tok},
        {QuotaUrl(s), "v2/accounts/7/quota?" + tok},
        {GroupsUrl(s), "v2/accounts/7/groups?" + tok},
        {RootFilesPageUrl(s, 3), grp + "?" + tok + "&page=3"},
        {FileUrl(s, "12"), grp + "/12?" + tok},
        {ChildrenPageUrl(s, "12", 2), grp + "/12/children?" + tok + "&page=2"},
        {FileDataUrl(s, "12"), grp + "/12/data?" + tok},
        {FileDownloadUrl(s, "12"), grp + "/12/download?" + tok},
        {FileDeleteUrl(s, "12"), grp + "/12?" + tok},
        {GuestsPageUrl(s, 1), "v2/accounts/7/guests?" + tok + "&page=1"},
        {GuestsUrl(s), "v2/accounts/7/guests?" + tok},
        {GuestUrl(s, "5"), "v2/accounts/7/guests/5?" + tok},
        {GuestDeleteUrl(s, "5"), "v2/accounts/7/guests/5?" + tok},
        {MembersUrl(s, 4), "v2/accounts/7/members?" + tok + "&page=4"},
        {MembersPostUrl(s), "v2/accounts/7/members?" + tok},
        {MemberUrl(s, "ann.b@x/../y"), "v2/accounts/7/members/ann.b%40x%2F..%2Fy?" + tok},
        {MemberDeleteUrl(s, "a b"), "v2/accounts/7/members/a%20b?" + tok},
        {FolderSharesUrl(s, "9"), grp + "/9/shares?" + tok},
        {FolderSharesPostUrl(s, "9"), grp + "/9/shares?" + tok},
        {GuestSharesUrl(s, "5"), "v2/accounts/7/guests/5/shares?" + tok},
        {ShareUrl(s, "9", "k?y#"), grp + "/9/shares/k%3Fy%23?" + tok},
        {ShareDeleteUrl(s, "9", "key"), grp + "/9/shares/key?" + tok},
        {PermissionUrl(s, "9", "k&1", true),
         grp + "/9/permission?" + tok + "&tokenKey=k%261&permission=8"},
        {PermissionUrl(s, "9", "k", false),
         grp + "/9/permission?" + tok + "&tokenKey=k&permission=1"},
        {PermissionDeleteUrl(s, "9", "k"), grp + "/9/permission?" + tok + "&tokenKey=k"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(PortalUrls, TokenUrlEncodesCredentialsAsQueryValues)
{
    PortalSession s;
    s.PortalUserName = QStringLiteral("a&b=c+d");
    s.PortalPassword = QStringLiteral("p ä%/?#");
    EXPECT_EQ(TokenUrl(s, QStringLiteral("qstack-desktop")),
              QStringLiteral("oauth/token?grant_type=password&client_id=qstack-desktop"
                             "&username=a%26b%3Dc%2Bd&password=p%20%C3%A4%25%2F%3F%23"));
}

TEST(PortalUrls, FilesPostUrlUsesTheRootUnlessTheParentIsAPositiveNumber)
{
    const PortalSession s = signedInSession();
    const QString root = RootFilesPageUrl(s, 1).chopped(QStringLiteral("&page=1").size());
    for (const char* parent : {"0", "-4", "", "abc", "1x"})
        EXPECT_EQ(FilesPostUrl(s, QString::fromLatin1(parent)), root) << parent;
    EXPECT_EQ(FilesPostUrl(s, QStringLiteral("31")), FileUrl(s, QStringLiteral("31")));
}

TEST(PortalBodies, EntryKeysInOrder)
{
    EXPECT_EQ(EntryBody(QStringLiteral("Rep \"1\" ä"), QStringLiteral("@folder")),
              QStringLiteral(R"({"friendlyName":"Rep \"1\" ä","contentType":"@folder","size":0,)"
                             R"("sharing":"MEMBERS","memberPermission":8})"));
    EXPECT_EQ(EntryBody(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), 44),
              QStringLiteral(
                  R"({"id":44,"friendlyName":"a.pdf","contentType":"application/pdf","size":0,)"
                  R"("sharing":"MEMBERS","memberPermission":8})"));
}

TEST(PortalBodies, GuestPasswordRules)
{
    struct Case {
        bool enabled;
        const char* password;
        const char* expected;
    };
    const Case cases[] = {
        {true, "s3cret",
         R"({"name":"N","email":"n@x.io","password":"s3cret","passwordEnabled":1})"},
        {true, " *** ", R"({"name":"N","email":"n@x.io","passwordEnabled":1})"},
        {true, "", R"({"name":"N","email":"n@x.io","password":"","passwordEnabled":1})"},
        {false, "s3cret", R"({"name":"N","email":"n@x.io","passwordEnabled":0})"},
    };
    for (const Case& c : cases) {
        TRecGuest g;
        g.Name = QStringLiteral("N");
        g.Email = QStringLiteral("n@x.io");
        g.PasswordEnabled = c.enabled;
        g.Password = QString::fromUtf8(c.password);
        EXPECT_EQ(GuestBody(g), QString::fromUtf8(c.expected)) << c.password;
    }
}

TEST(PortalBodies, MemberNewAndUpdate)
{
    ManualClock clk(QDateTime(QDate(2026, 5, 1), QTime(10, 0, 7)));
    ScopedClock scoped(clk);
    TRecUser u;
    u.Email = QStringLiteral("ann@x.io");
    u.Name = QStringLiteral("Ann");
    u.Password = QStringLiteral("Pw1");
    u.IsAdmin = true;
    EXPECT_EQ(
        MemberBody(u),
        QStringLiteral(
            R"({"user":{"username":"ann.x.io.07","email":"ann@x.io","name":"Ann",)"
            R"("password":"Pw1","enable":true},"groups":{"main":16},"accountPermission":16})"));
    u.ID = 3;
    u.IsAdmin = false;
    u.Email = QStringLiteral("  ");
    u.Password.clear();
    EXPECT_EQ(MemberBody(u),
              QStringLiteral(R"({"user":{"name":"Ann","enable":true},"groups":{"main":4},)"
                             R"("accountPermission":1})"));
}

TEST(PortalBodies, ShareOptionalKeys)
{
    TRecShare s;
    s.Email = QStringLiteral("g@x.io");
    s.Password = QStringLiteral("pw");
    s.Uploads = true;
    EXPECT_EQ(
        ShareBody(s),
        QStringLiteral(R"({"email":"g@x.io","password":"pw","uploads":1,"suppressEmail":1})"));
    s.DateExpire = 1790000000123;
    s.Uploads = false;
    s.SendEmail = true;
    s.Msg = QStringLiteral("Hello\r\nthere\nyou");
    EXPECT_EQ(ShareBody(s),
              QStringLiteral(R"({"email":"g@x.io","password":"pw","dateExpire":"1790000000123",)"
                             R"("uploads":0,"suppressEmail":0,"message":"Hello there\nyou"})"));
}

} // namespace
} // namespace qs
