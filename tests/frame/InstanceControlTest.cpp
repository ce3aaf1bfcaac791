#include "frame/InstanceControl.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace qs;

namespace {

// A copy of the program with a given command line.
class Copy : public TInstanceControl {
public:
    explicit Copy(const QString& file, QString line = QStringLiteral("portal"))
        : TInstanceControl(file), m_line(std::move(line))
    {
    }

protected:
    QString CommandLine() const override { return m_line; }

private:
    QString m_line;
};

} // namespace

TEST(InstanceControl, TokensFollowTheRuntimeRules)
{
    const QString line = QStringLiteral("\"/opt/Quill Stack/portal\" one  two");
    struct Case {
        int index;
        const char* expected;
    } cases[] = {{0, "/opt/Quill Stack/portal"}, {1, "one"}, {2, "two"}, {3, ""}, {9, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(ParamStrOf(line, c.index), QString::fromUtf8(c.expected)) << c.index;
    EXPECT_EQ(ParamCountOf(line), 2);

    // Quotes open stretches inside a token; a leading "" pair is skipped;
    // control characters separate tokens.
    EXPECT_EQ(ParamStrOf(QStringLiteral("p a\"b c\"d"), 1), QStringLiteral("ab cd"));
    EXPECT_EQ(ParamStrOf(QStringLiteral("p \"\"x"), 1), QStringLiteral("x"));
    EXPECT_EQ(ParamStrOf(QStringLiteral("p\tx\x01y"), 2), QStringLiteral("y"));
    EXPECT_EQ(ParamCountOf(QStringLiteral("p \"unclosed tail")), 1);
    EXPECT_EQ(ParamStrOf(QStringLiteral("p \"unclosed tail"), 1), QStringLiteral("unclosed tail"));
    EXPECT_EQ(ParamCountOf(QString()), 0);
}

TEST(InstanceControl, QuotedArgumentsSplitBackAsGiven)
{
    // Each argument, quoted and stored behind a program path, comes back
    // from the token rules unchanged.
    const char* const args[] = {
        "plain",     "with blank",        "tab\there",
        "ctl\x01x",  "trail\\",           "C:\\dir with blank\\",
        "back\\\\x", "\xc3\xa9t\xc3\xa9", "new\nline",
    };
    for (const char* a : args) {
        const QString arg = QString::fromUtf8(a);
        const QString line = quoteArgument(QStringLiteral("/a b/portal")) + u' ' +
                             quoteArgument(arg) + QStringLiteral(" last");
        EXPECT_EQ(ParamStrOf(line, 0), QStringLiteral("/a b/portal"));
        EXPECT_EQ(ParamStrOf(line, 1), arg) << a;
        EXPECT_EQ(ParamStrOf(line, 2), QStringLiteral("last")) << a;
        EXPECT_EQ(ParamCountOf(line), 2) << a;
    }
    // No backslash escapes: a quote the rules cannot carry is left out
    // rather than turning the text around it into backslashes.
    EXPECT_EQ(ParamStrOf(QStringLiteral("p ") + quoteArgument(QStringLiteral("x \"q\" y")), 1),
              QStringLiteral("x q y"));
}

TEST(InstanceControl, FirstCopyRegistersLaterCopiesHandOver)
{
    WindowEndpoint appA(QStringLiteral("TApplication:PORTAL"));
    appA.setState(true, false);
    auto first = std::make_unique<Copy>(QStringLiteral("/opt/a/portal"));
    ASSERT_TRUE(first->Mapped());
    EXPECT_EQ(first->MappingName(), QStringLiteral("PORTAL"));
    EXPECT_FALSE(first->IsAppRunning(appA.handle(), false));
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(first->MyHandle(), appA.handle());
    EXPECT_EQ(first->InstanceInfo()->RunCounter, 1);

    // The name does not depend on letter case, nor on the folder.
    const QString longLine = QStringLiteral("PORTAL ") + QString(3000, u'x');
    Copy second(QStringLiteral("/other/PORTAL"), longLine);
    EXPECT_TRUE(second.IsAppRunning(0, false));
    EXPECT_EQ(second.Index(), -1);
    EXPECT_EQ(second.MyHandle(), 0u);
    second.SetMyHandle(1234);
    EXPECT_EQ(first->MyHandle(), appA.handle());
    // Cut to 2047 code units and terminated; both copies see the latest line.
    EXPECT_EQ(first->Get_ParamStr(1).size(), 2047 - 7);
    EXPECT_EQ(first->InstanceInfo()->Params[2047], u'\0');
    EXPECT_EQ(first->ParamCount(), 1);

    // Visible first copies do not count when asked for hidden ones only.
    EXPECT_FALSE(Copy(QStringLiteral("portal")).IsAppRunning(0, true));

    // Another program file has a block of its own.
    Copy other(QStringLiteral("/opt/a/scanner"));
    EXPECT_FALSE(other.IsAppRunning(0, false));
    EXPECT_EQ(other.InstanceInfo()->RunCounter, 0);

    first.reset();
    EXPECT_EQ(second.InstanceInfo()->AppHandles[0], 0u);
    EXPECT_EQ(second.InstanceInfo()->RunCounter, 0);
}

TEST(InstanceControl, AHalfCreatedBlockDoesNotSwitchTheGuardOff)
{
    // A copy died before publishing the block (or a stray empty object took
    // its name): the next copies still find each other.
    const QByteArray kname = kobj::kernelName('m', QStringLiteral("PORTAL"));
    const int fd = ::shm_open(kname.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The wait for the block's creator to publish it passes on this clock.
    ManualClock clk(QDateTime::currentDateTime());
    ScopedClock useClock(clk);
    WindowEndpoint appA(QStringLiteral("TApplication:PORTAL"));
    appA.setState(true, false);
    Copy first(QStringLiteral("/opt/a/portal"));
    ASSERT_TRUE(first.Mapped());
    EXPECT_FALSE(first.IsAppRunning(appA.handle(), false));
    Copy second(QStringLiteral("/opt/a/portal"));
    EXPECT_TRUE(second.IsAppRunning(0, false));
}

TEST(InstanceControl, SlotIsReleasedOnlyWhileItHoldsOurHandle)
{
    WindowEndpoint appA(QStringLiteral("TApplication:PORTAL"));
    WindowEndpoint appB(QStringLiteral("TApplication:PORTAL"));
    auto first = std::make_unique<Copy>(QStringLiteral("portal"));
    ASSERT_FALSE(first->IsAppRunning(appA.handle(), false));
    // Meanwhile the slot went to somebody else (cleared as dead, then taken).
    first->InstanceInfo()->AppHandles[0] = appB.handle();
    Copy probe(QStringLiteral("portal"));
    first.reset();
    EXPECT_EQ(probe.InstanceInfo()->AppHandles[0], appB.handle());
    EXPECT_EQ(probe.InstanceInfo()->RunCounter, 1);
}

TEST(InstanceControl, DeadOrForeignHandlesNeverCount)
{
    WindowEndpoint stranger(QStringLiteral("TfrmSomethingElse"));
    stranger.setState(true, false);
    struct Case {
        const char* what;
        HWND handle;
    } cases[] = {
        {"no such window", 0x7ffffff0},
        // A live window of another program must never be activated.
        {"a stranger's window", stranger.handle()},
    };
    for (const Case& c : cases) {
        auto holder = std::make_unique<Copy>(QStringLiteral("portal"));
        holder->InstanceInfo()->AppHandles[0] = c.handle;
        holder->InstanceInfo()->RunCounter = 1;
        // The next start clears the slot on open and becomes the first copy.
        Copy next(QStringLiteral("portal"));
        EXPECT_EQ(next.InstanceInfo()->AppHandles[0], 0u) << c.what;
        EXPECT_EQ(next.InstanceInfo()->RunCounter, 0) << c.what;
        WindowEndpoint app(next.AppWindowClass());
        EXPECT_FALSE(next.IsAppRunning(app.handle(), false)) << c.what;
        EXPECT_EQ(next.MyHandle(), app.handle()) << c.what;
    }
}
