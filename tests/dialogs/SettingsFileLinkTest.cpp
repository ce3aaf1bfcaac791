// The user's settings file as a link of the user's own (as dotfile managers
// leave them): read through it, and OK in the settings window saves through
// it; another user's link there is neither read nor written.
#include "SettingsPagesFixture.h"

#include "support/OtherUser.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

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
    // save rather than write the defaults through it.
    ASSERT_EQ(::lchown(QFile::encodeName(com).constData(), test::kOtherUserId, test::kOtherUserId),
              0);
    const QByteArray before = test::readFile(kept);
    settings.LoadSettings(itCOMData);
    test::dialogs().expect(QStringLiteral("frmSuiteSettings"), [&](QDialog& d) {
        test::messages().expect(SuiteSettingsText::CouldNotSave.arg(com), IDOK,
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

} // namespace
} // namespace qs
