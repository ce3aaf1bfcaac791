// The service's own words in the window against the emulator: the login
// page's cause line and the "Portal Error" boxes, with the password quoted
// back in the spellings web services write.
#include "portal/PortalText.h"
#include "portal/ui/PortalFme.h"

#include "frame/ui/WrapAnywhereLabel.h"

#include "PortalFrameSupport.h"
#include "support/TestEnv.h"

#include "ui_PortalFme.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGroupBox>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace qs {
namespace {

// A pass phrase with blanks, characters HTML escapes and one outside ASCII.
const QString kPhrase = QStringLiteral("Gr\u00fcn & <Winter> 2026!");
// The box text the window shows when the folder list fails; the table below expects it for the
// folder-list way.
const QString kFolderList = QStringLiteral("Error in Loading Folders. Check User Account Rights.");

// Builds the whole window against the emulator. The demo seed is used, with the demo member's
// password set to the pass phrase, so a login needs the phrase to be typed exactly.
class E2ePortalServiceWords : public testing::Test {
protected:
    void SetUp() override
    {
        nlohmann::json seed = nlohmann::json::parse(test::PortalEmulator::demoSeed());
        // Only the demo member's password is changed; the rest of the seed stays as given.
        for (nlohmann::json& m : seed["members"])
            if (m["username"] == "demo")
                m["password"] = kPhrase.toStdString();
        emu = std::make_unique<test::PortalEmulator>(seed.dump());
        env = std::make_unique<test::PortalHostEnv>(emu->host(), emu->caFile());
        owner = std::make_unique<QWidget>();
        new QVBoxLayout(owner.get());
        // The owner widget parents the frame and so deletes it on reset; frame is never deleted on
        // its own.
        frame = new TfmePortal(owner.get(), true);
        // A fixed, shown size gives the login box a real width, which the long-word test measures.
        owner->resize(900, 600);
        owner->show();
        frame->Initialize();
        frame->PortalStartupTimer();
    }
    void TearDown() override
    {
        // The window goes before the host environment it was built on.
        owner.reset();
        env.reset();
    }
    void typeLogin(const QString& password)
    {
        frame->ui().edtUsername->setText(QStringLiteral("demo"));
        frame->ui().edtPassword->setText(password);
        // The login button's click returns only after the attempt has ended. The tests read the
        // outcome right after it, and a queued call made beforehand runs while it is under way.
        frame->ui().btnLogin->click();
    }
    // The next request to APath is answered with AStatus and ABody.
    void answer(const QString& APath, int AStatus, const nlohmann::json& ABody)
    {
        // The fault answers once with the given status and body, and later requests reach the
        // service as usual.
        emu->injectFault({{"match", APath.toStdString()},
                          {"count", 1},
                          {"kind", "reply"},
                          {"status", AStatus},
                          {"body", ABody.dump()}});
    }
    QLabel* causeLabel() { return frame->ui().lblLoginResultCause; }
    QString loginCause()
    {
        // A hidden cause line counts as empty, so text left in a hidden label is not taken as
        // shown.
        return causeLabel()->isVisibleTo(frame) ? causeLabel()->text() : QString();
    }
    PortalSession& session() { return frame->Portal()->session(); }

    std::unique_ptr<test::PortalEmulator> emu;
    std::unique_ptr<test::PortalHostEnv> env;
    std::unique_ptr<QWidget> owner;
    TfmePortal* frame = nullptr;
};

// Form-encoding: percent-encoded with "+" for a blank.
QString formEncoded(const QString& text)
{
    // toPercentEncoding encodes the UTF-8 bytes and writes a blank as %20, which is then turned
    // into +. For example, "a & b" becomes "a+%26+b", and encoding that again turns "%26" into
    // "%2526".
    return QString::fromLatin1(QUrl::toPercentEncoding(text))
        .replace(QStringLiteral("%20"), QStringLiteral("+"));
}

// The pass phrase quoted back in the spellings web services write, on each
// way its words reach the window: the login page's cause line (from the
// description or from the code alone) and the boxes of the steps after the
// token, up to a folder list answered 500. None shows it.
TEST_F(E2ePortalServiceWords, ThePassPhraseQuotedInAnySpellingIsLeftOut)
{
    const struct {
        const char* what;
        QString text;
    } spellings[] = {
        {"two blanks", QStringLiteral("Gr\u00fcn  &  <Winter>  2026!")},
        {"CR LF", QStringLiteral("Gr\u00fcn\r\n&\r\n<Winter>\r\n2026!")},
        {"tabs", QStringLiteral("Gr\u00fcn\t&\t<Winter>\t2026!")},
        {"a blank and a zero width", QStringLiteral("Gr\u00fcn \u200b& <Winter>\u200b 2026!")},
        {"HTML by name", QStringLiteral("Gr&uuml;n &amp; &lt;Winter&gt; 2026!")},
        {"HTML decimal", QStringLiteral("Gr&#252;n &#38; &#60;Winter&#62; 2026!")},
        {"HTML hex", QStringLiteral("Gr&#xfc;n &#x26; &#x3c;Winter&#X3E; 2026!")},
        {"JSON escaped twice", QStringLiteral("Gr\\u00fcn \\u0026 \\u003cWinter\\u003e 2026!")},
        {"Latin-1 bytes percent-encoded", QStringLiteral("Gr%FCn%20%26%20%3CWinter%3E%202026%21")},
        {"form-encoded twice", formEncoded(formEncoded(kPhrase))},
        {"default-ignorables between the letters",
         QStringLiteral("G\u034fr\ufe0f\u00fc\u180bn\u115f &\u3164 <W\U000E0100i\u1160nter> "
                        "2\u180d026!")},
    };
    // Box texts for failures of the steps after the token.
    const QString accounts = QStringLiteral("the list of accounts could not be read");
    const QString groups = QStringLiteral("the list of groups could not be read");
    // asCode puts the words in "error" alone rather than in "error_description". signsIn marks the
    // one way that needs a signed-in window, reached by Refresh, and not the login page.
    const struct {
        const char* what;
        QString path;
        int status;
        bool asCode;
        QString box; // the box that tells of it, if any
        bool signsIn;
    } ways[] = {
        {"token, description", QStringLiteral("/oauth/token$"), 400, false, {}, false},
        {"token, the code alone", QStringLiteral("/oauth/token$"), 500, true, {}, false},
        {"accounts", QStringLiteral("/v2/accounts$"), 500, false, accounts, false},
        {"groups", QStringLiteral("/groups$"), 500, false, groups, false},
        {"folder list", QStringLiteral("/v2/accounts/4711/groups/8801/files$"), 500, false,
         kFolderList, true},
    };
    // The withheld words are replaced by this text, so each shown text must end with it.
    const QString left = ServiceWordsWithheld();
    for (const auto& way : ways)
        for (const auto& s : spellings) {
            SCOPED_TRACE(std::string(way.what) + ": " + s.what);
            const QString said =
                QStringLiteral("bad password ") + s.text + QStringLiteral(" for demo");
            const nlohmann::json body =
                way.asCode ? nlohmann::json{{"error", said.toStdString()}}
                           : nlohmann::json{{"error", "invalid_request"},
                                            {"error_description", said.toStdString()}};
            if (way.signsIn && !session().PortalInitialized) {
                typeLogin(kPhrase);
                frame->PortalStartupTimer();
                ASSERT_TRUE(session().PortalInitialized);
            }
            // The answer is set up before the action, so the action's next matching request gets
            // it.
            answer(way.path, way.status, body);
            if (!way.box.isEmpty())
                test::messages().expect(way.box, IDOK, QStringLiteral("Portal Error"));
            if (way.signsIn)
                frame->ui().tbnRefresh->click();
            else
                typeLogin(kPhrase);
            // The box texts are copied out before verifyAndReset clears them.
            QStringList shown;
            for (const MessageRequest& box : test::messages().shown())
                shown << box.text;
            test::messages().verifyAndReset();
            ASSERT_EQ(session().PortalInitialized, way.signsIn);
            // Only the ways that stay on the login page show a cause line.
            if (!way.signsIn)
                shown << loginCause();
            for (const QString& text : shown) {
                EXPECT_TRUE(text.endsWith(left)) << text.toStdString();
                // Every spelling but the last keeps "Winter" in plain letters, so finding it would
                // show that part of the phrase got through.
                EXPECT_FALSE(text.contains(QStringLiteral("Winter"))) << text.toStdString();
            }
        }
}

// A new attempt does not stand under the last one's cause.
TEST_F(E2ePortalServiceWords, ANewLoginClearsTheLastCauseWhileItRuns)
{
    // The first attempt fails with a description that ends up in the cause line.
    answer(QStringLiteral("/oauth/token$"), 500,
           {{"error", "server_error"}, {"error_description", "Down for an hour."}});
    typeLogin(kPhrase);
    ASSERT_TRUE(loginCause().endsWith(QStringLiteral("Down for an hour.")));

    QString resultMeanwhile;
    QString causeMeanwhile = QStringLiteral("(never looked)");
    // The queued call runs once the next login spins the event loop, so it reads the labels while
    // that login is under way.
    QMetaObject::invokeMethod(
        owner.get(),
        [&] {
            resultMeanwhile = frame->ui().lblLoginResult->text();
            causeMeanwhile = loginCause();
        },
        Qt::QueuedConnection);
    // No fault is left for this attempt, so it signs in.
    typeLogin(kPhrase);
    EXPECT_EQ(resultMeanwhile, QStringLiteral("Logging in..."));
    EXPECT_EQ(causeMeanwhile, QString());
    EXPECT_TRUE(session().PortalInitialized);
}

// A word longer than the login box wraps inside it, and what does not fit
// in its lines ends in a mark.
TEST_F(E2ePortalServiceWords, ALongWordInTheCauseStaysInsideTheLoginBox)
{
    QGroupBox* box = frame->ui().gbLogin;
    const int boxWidth = box->width();
    ASSERT_GT(boxWidth, 0);
    // A word of the most service words allowed, with no blank to break at.
    const std::string word(kMaxServiceWords, 'w');
    answer(QStringLiteral("/oauth/token$"), 500,
           {{"error", "server_error"}, {"error_description", word}});
    typeLogin(kPhrase);
    // The first 200 characters of the word reach the cause line unchanged.
    ASSERT_TRUE(loginCause().contains(QString::fromStdString(word.substr(0, 200))));
    test::processEventsUntil([] { return true; });

    EXPECT_EQ(box->width(), boxWidth) << "the box keeps its width";
    QLabel* label = causeLabel();
    // The label's right edge stays within the box's contents.
    EXPECT_LE(label->geometry().right(), box->contentsRect().right());
    auto* wrapping = qobject_cast<WrapAnywhereLabel*>(label);
    ASSERT_NE(wrapping, nullptr) << "the cause line wraps anywhere";
    bool cut = false;
    // The lines as they would be laid out at the label's content width. cut reports whether text
    // was left over.
    const QStringList lines = wrapping->shownLines(label->contentsRect().width(), &cut);
    ASSERT_GT(lines.size(), 1);
    EXPECT_LE(lines.size(), wrapping->maxLines());
    const QFontMetrics fm = label->fontMetrics();
    for (const QString& line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
    EXPECT_TRUE(cut);
    // The last line ends in an ellipsis, which marks the text that was left out.
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    // The label's height matches what its width needs, so no line is clipped.
    EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << "every line shows";
}

} // namespace
} // namespace qs
