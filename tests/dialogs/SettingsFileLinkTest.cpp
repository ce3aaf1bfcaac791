// The user's settings file as a link of the user's own (as dotfile managers
// leave them): read through it, and OK in the settings window saves through
// it; another user's link there is neither read nor written.
#include "SettingsPagesFixture.h"

#include "platform/PrivateGroup.h"
#include "support/OtherUser.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

namespace qs {
namespace {

using test::child;

class SettingsFileLink : public test::SettingsPagesFixture {};

TEST_F(SettingsFileLink, OkSavesThroughTheUsersOwnLinkOnly)
{
    TSettings& settings = GetSettings();
    GetCOMData().DateFormatsText = QStringLiteral("yyyy\r\nmm\r\ndd");
    ASSERT_TRUE(settings.SaveSettings(itCOMData));
    const QString com = settings.GetSettingsFileName(itCOMData);
    const QString kept = test::tempPath(QStringLiteral("dotfiles")) + QStringLiteral("/COM.ini");
    ASSERT_TRUE(QFile::rename(com, kept));
    ASSERT_TRUE(QFile::link(kept, com));

    GetCOMData().DateFormatsText.clear();
    settings.LoadSettings(itCOMData);
    EXPECT_EQ(GetCOMData().DateFormatsText.trimmed(), QStringLiteral("yyyy\r\nmm\r\ndd"));
    const auto addFormat = [](QDialog& d) {
        // The window is used again: what the last OK left is no answer.
        d.setResult(0);
        static_cast<TfrmSuiteSettings&>(d).MarkCurrentPageChanged();
        child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("d mmm"));
        child<QPushButton>(d, "btnAdd")->click();
        child<QPushButton>(d, "btnOK")->click();
    };
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
        addFormat(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        return d.result();
    });
    EXPECT_TRUE(ShowSuiteSettings(nullptr, request(sgtFormats)));
    EXPECT_TRUE(QFileInfo(com).isSymLink());
    QString text;
    ASSERT_TRUE(TryLoadTextFile(kept, text));
    EXPECT_TRUE(text.contains(QStringLiteral("d mmm\r\nyyyy"))) << text.toStdString();

    // The same link, but another user's: unread, and OK says it could not
    // save through such a link rather than write the defaults through it.
    ASSERT_EQ(::lchown(QFile::encodeName(com).constData(), test::kOtherUserId, test::kOtherUserId),
              0);
    const QByteArray before = test::readFile(kept);
    settings.LoadSettings(itCOMData);
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
        test::messages().expect(SuiteSettingsText::RefusedLink.arg(com), IDOK,
                                SuiteSettingsText::CouldNotSaveCaption);
        addFormat(d);
        EXPECT_NE(d.result(), QDialog::Accepted) << "the window stays open";
        child<QPushButton>(d, "btnCancel")->click();
        return d.result();
    });
    EXPECT_FALSE(ShowSuiteSettings(nullptr, request(sgtFormats)));
    EXPECT_EQ(test::readFile(kept), before);
    EXPECT_TRUE(QFileInfo(com).isSymLink());
}

// Under umask 002 the program makes the settings folder group-writable.
// Where that group is the user's alone, the user's link there is read and
// OK saves through it; where another user has the group too, the link is
// neither read nor written, and OK says it could not save.
TEST_F(SettingsFileLink, OkSavesThroughTheLinkWhereOnlyTheUsersOwnGroupMayWrite)
{
    TSettings& settings = GetSettings();
    GetCOMData().DateFormatsText = QStringLiteral("yyyy\r\nmm\r\ndd");
    ASSERT_TRUE(settings.SaveSettings(itCOMData));
    const QString com = settings.GetSettingsFileName(itCOMData);
    const QString kept = test::tempPath(QStringLiteral("dotfiles")) + QStringLiteral("/COM.ini");
    ASSERT_TRUE(QFile::rename(com, kept));
    ASSERT_TRUE(QFile::link(kept, com));
    const QByteArray folder = QFile::encodeName(QFileInfo(com).path());
    ASSERT_EQ(::chmod(folder.constData(), 0775), 0);
    struct stat st {};
    ASSERT_EQ(::stat(folder.constData(), &st), 0);
    const AccountsForTests::User me{"me", ::geteuid(), st.st_gid};
    const AccountsForTests::User bob{"bob", ::geteuid() + 1, st.st_gid};

    const struct {
        const char* what;
        AccountsForTests accounts;
        bool saved;
    } cases[] = {
        {"the user's own group", {{me}, {{st.st_gid, {}}}}, true},
        {"a group another user has too", {{me, bob}, {{st.st_gid, {}}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setAccountsForTests(c.accounts);
        const QByteArray before = test::readFile(kept);
        settings.LoadSettings(itCOMData);
        EXPECT_EQ(GetCOMData().DateFormatsText.startsWith(QStringLiteral("yyyy\r\nmm\r\ndd")),
                  c.saved);
        test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
            d.setResult(0);
            if (!c.saved)
                test::messages().expect(SuiteSettingsText::RefusedLink.arg(com), IDOK,
                                        SuiteSettingsText::CouldNotSaveCaption);
            static_cast<TfrmSuiteSettings&>(d).MarkCurrentPageChanged();
            child<QLineEdit>(d, "edtDate")->setText(QStringLiteral("d mmm"));
            child<QPushButton>(d, "btnAdd")->click();
            child<QPushButton>(d, "btnOK")->click();
            if (d.result() != QDialog::Accepted)
                child<QPushButton>(d, "btnCancel")->click();
            return d.result();
        });
        EXPECT_EQ(ShowSuiteSettings(nullptr, request(sgtFormats)), c.saved);
        EXPECT_TRUE(QFileInfo(com).isSymLink());
        QString text;
        EXPECT_TRUE(TryLoadTextFile(kept, text));
        if (c.saved)
            EXPECT_TRUE(text.contains(QStringLiteral("d mmm\r\nyyyy\r\nmm\r\ndd")))
                << text.toStdString();
        else
            EXPECT_EQ(test::readFile(kept), before);
    }
    setAccountsForTests(std::nullopt);
}

} // namespace
} // namespace qs
