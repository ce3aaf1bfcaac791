/*
 * Tests the message blocks programs use to signal each other, through the fixed 268-byte shared
 * memory block of each program and index. A listening TTalkMap owns a block, and TTalker sends OR
 * message bits into it and set its event. GetDataAndClear reads the bits, last text and sender
 * index and then clears them. Senders write nothing while no owner listens, and they never create
 * agent or service blocks. RefreshSuitePrograms goes through the refresher, whose one-second
 * single-shot delay, driven by a manual clock, turns bursts of requests into one notice to each
 * chosen program.
 */
#include "frame/TalkCore.h"
#include "platform/Clock.h"
#include "platform/WindowDirectory.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <memory>

using namespace qs;
using qs::test::waitUntil;

namespace {

// Opens only an existing block, so an empty result means no block exists, while a block that is
// there but unused reads as 268 zero bytes.
QByteArray rawBlock(const QString& name)
{
    auto m = kobj::SharedMemory::open(name, 268, kobj::OpenMode::OpenExisting);
    if (!m)
        return {};
    return QByteArray(static_cast<const char*>(m->data()), 268);
}

} // namespace

TEST(TalkCore, BlockNamesUseTheProgramCodes)
{
    EXPECT_EQ(TalkBlockName(taQuillstack, 0), QStringLiteral("Tavrel_App_Quillstack_0"));
    EXPECT_EQ(TalkBlockName(taVellConvertAgentEx, 12),
              QStringLiteral("Tavrel_App_VellConvertAgentEx_12"));
    EXPECT_EQ(TalkBlockName(taListener, 1), QStringLiteral("Tavrel_App_Listener_1"));
    EXPECT_EQ(TalkMsgBit(tmTest), 1u << 24);
}

TEST(TalkCore, SendsAccumulateUntilTheListenerTakesThem)
{
    TTalkMap listener(taQuillstackAdmin, 3, true, true);
    ASSERT_TRUE(listener.Mapped());
    EXPECT_FALSE(listener.EventHandle()->isSet());

    TTalker talker;
    talker.Talk(taQuillstackAdmin, tmRefreshData, QStringLiteral("first"), 3, true);
    talker.Talk(taQuillstackAdmin, tmInterceptsUpdated, QStringLiteral("second \u00e9"), 3, true);
    EXPECT_TRUE(listener.EventHandle()->isSet());

    const QByteArray b = rawBlock(QStringLiteral("Tavrel_App_QuillstackAdmin_3"));
    ASSERT_EQ(b.size(), 268);
    // The first four bytes hold the OR of both sends' message bits, little-endian, which reads as
    // 3 here; the next four hold the sender's index.
    EXPECT_EQ(b.mid(0, 4), QByteArray("\x03\0\0\0", 4));
    EXPECT_EQ(b.mid(4, 4), QByteArray("\x03\0\0\0", 4));
    // The text is stored as a length byte followed by one byte per character: "second é" is 8
    // characters with é as 0xE9, and the second send replaced the first text.
    EXPECT_EQ(quint8(b[8]), 8);
    EXPECT_EQ(b.mid(9, 8), "second \xe9");
    // Byte 264 is the listening flag, which is why IsListening stays true after clearing.
    EXPECT_EQ(b[264], 1);

    const TRecTalk got = listener.GetDataAndClear();
    EXPECT_EQ(got.Messages, 3u);
    EXPECT_EQ(got.ProcessIndex, 3);
    EXPECT_EQ(got.Text.text(), QStringLiteral("second \u00e9"));
    EXPECT_TRUE(got.IsListening);
    // After clearing, the bits are 0, the index is -1 and the text is empty, while the listening
    // flag remains.
    const TRecTalk after = listener.GetDataAndClear();
    EXPECT_EQ(after.Messages, 0u);
    EXPECT_EQ(after.ProcessIndex, -1);
    EXPECT_TRUE(after.Text.text().isEmpty());
    EXPECT_TRUE(after.IsListening);
}

TEST(TalkCore, NothingIsWrittenWhileTheOwnerDoesNotListen)
{
    TTalker talker;
    talker.Talk(taVellAgent, tmRefreshData, QStringLiteral("lost"), 0, true);
    // The block exists here, since rawBlock is not empty, but with no listener nothing was written
    // into it.
    EXPECT_EQ(rawBlock(QStringLiteral("Tavrel_App_VellAgent_0")), QByteArray(268, '\0'))
        << "a sender's block is all zero";

    auto listener = std::make_unique<TTalkMap>(taVellAgent, 0, true, true);
    // Once the listener is gone and only a non-listening map holds the block, a send neither sets
    // the event nor writes bits, and the listening byte reads 0.
    listener.reset(); // listened once, stopped
    TTalkMap observer(taVellAgent, 0, false, false);
    talker.Talk(taVellAgent, tmCloseApp, QStringLiteral("lost too"), 0, true);
    EXPECT_FALSE(observer.EventHandle()->isSet());
    const QByteArray b = rawBlock(QStringLiteral("Tavrel_App_VellAgent_0"));
    EXPECT_EQ(b.mid(0, 4), QByteArray(4, '\0'));
    EXPECT_EQ(b[264], 0);
}

TEST(TalkCore, AgentAndServiceBlocksAreNeverCreatedBySenders)
{
    TTalker talker;
    talker.Talk(taVellConvertAgent, tmConvertAgentShow, {}, 0, true);
    talker.Talk(taVellConvertService, tmConvertAgentStatus, {}, 0, true);
    // Both reads are empty: no block of either name exists after the sends.
    EXPECT_TRUE(rawBlock(QStringLiteral("Tavrel_App_VellConvertAgent_0")).isEmpty());
    EXPECT_TRUE(rawBlock(QStringLiteral("Tavrel_App_VellConvertService_0")).isEmpty());

    // Once the agent listens, the kept sender finds its block.
    TTalkMap agent(taVellConvertAgent, 0, true, true);
    talker.Talk(taVellConvertAgent, tmConvertAgentShow, QStringLiteral("now"), 0, true);
    EXPECT_EQ(agent.GetDataAndClear().Messages, TalkMsgBit(tmConvertAgentShow));
}

TEST(TalkCore, FirstProcessIndexStaysInUse)
{
    TTalkMap listener(taOutlook, 1, true, true);
    TTalker talker;
    talker.Talk(taOutlook, tmTest, {}, 1, true);
    // The talker keeps sending to the block of the first index it used for a program, so the bits
    // of both sends meet in index 1.
    talker.Talk(taOutlook, tmTestSend, {}, 2, true); // still the block of index 1
    const TRecTalk got = listener.GetDataAndClear();
    EXPECT_EQ(got.Messages, TalkMsgBit(tmTest) | TalkMsgBit(tmTestSend));
    EXPECT_EQ(got.ProcessIndex, 1);
}

TEST(TalkCore, InterceptNoticeGoesToTheAgentAndTheMainProgram)
{
    TTalkMap agent(taVellAgent, 0, true, true);
    TTalkMap main(taQuillstack, 0, true, true);
    NotifyInterceptsUpdated();
    EXPECT_EQ(agent.GetDataAndClear().Messages, TalkMsgBit(tmInterceptsUpdated));
    EXPECT_EQ(main.GetDataAndClear().Messages, TalkMsgBit(tmInterceptsUpdated));
    FreeTalkCore();
}

// Requests come at 0, 400 and 800 ms, so the notice is due at 1800. At 1799 the timer is still
// active with at most 1 ms left; at 1800 exactly one tmRefreshData arrives, and 5000 ms later
// nothing more follows.
TEST(TalkCore, RefreshRequestsRestartTheDelayAndGiveOneSetOfNotices)
{
    ManualClock clk;
    ScopedClock useClock(clk);
    TTalkMap main(taQuillstack, 0, true, true);
    TRefresher& refresher = GetRefresher();
    // Requests 400 ms apart, each restarting the one-second delay: the
    // notice comes a second after the last of them, and only once. The
    // timer is fired by hand; what it does depends on the clock alone.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            clk.advance(400);
            refresher.OnTimer();
        }
        RefreshSuitePrograms(false, QStringLiteral("QuillstackAdmin.exe"));
    }
    clk.advance(999);
    refresher.OnTimer();
    EXPECT_FALSE(main.EventHandle()->isSet()) << "a notice before the delay was over";
    EXPECT_TRUE(refresher.Timer()->isActive()) << "no wake-up for the time left";
    EXPECT_LE(refresher.Timer()->interval(), 1);

    clk.advance(1);
    refresher.OnTimer();
    EXPECT_TRUE(main.EventHandle()->isSet());
    EXPECT_EQ(main.GetDataAndClear().Messages, TalkMsgBit(tmRefreshData));
    EXPECT_FALSE(refresher.Timer()->isActive());
    main.EventHandle()->reset();
    clk.advance(5000);
    refresher.OnTimer();
    EXPECT_FALSE(main.EventHandle()->isSet()) << "a second notice";
    FreeTalkCore();
}

// Each row is a program name and a doSelf flag together with which targets must get the notice.
// Three requests still give one notice to each target and one post to the TfrmSAO window.
TEST(TalkCore, RefreshNotifiesTheOtherProgramsOnce)
{
    struct Row {
        bool doSelf;
        const char* appName;
        bool main, agent, admin, saveOpen;
    };
    const Row rows[] = {
        {false, "QuillstackAdmin.exe", true, true, false, true},
        {true, "QuillstackAdmin.exe", true, true, true, true},
        {false, "QsSAO", true, true, true, false},
        {false, "quillstack.EXE", false, true, true, true},
    };
    ManualClock clk;
    ScopedClock useClock(clk);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.appName);
        TTalkMap main(taQuillstack, 0, true, true);
        TTalkMap agent(taVellAgent, 0, true, true);
        TTalkMap admin(taQuillstackAdmin, 0, true, true);
        TTalkMap outlook(taOutlook, 0, true, true);
        WindowEndpoint saveOpen(QStringLiteral("TfrmSAO"));
        int posts = 0;
        QObject::connect(
            &saveOpen, &WindowEndpoint::messageReceived,
            [&](quint32 msg, quintptr, qintptr) { posts += msg == WM_USER + 31 ? 1 : 100; });

        for (int i = 0; i < 3; ++i)
            RefreshSuitePrograms(r.doSelf, QString::fromLatin1(r.appName));
        TRefresher& refresher = GetRefresher();
        EXPECT_TRUE(refresher.Timer()->isActive());
        EXPECT_TRUE(refresher.Timer()->isSingleShot());
        EXPECT_EQ(refresher.Timer()->interval(), 1000);
        EXPECT_FALSE(main.EventHandle()->isSet()) << "nothing before the timer";

        clk.advance(TRefresher::kDelayMs);
        refresher.OnTimer(); // which programs: the delay itself is tested above
        EXPECT_FALSE(refresher.Timer()->isActive());
        const quint32 bit = TalkMsgBit(tmRefreshData);
        EXPECT_EQ(main.GetDataAndClear().Messages, r.main ? bit : 0u);
        EXPECT_EQ(agent.GetDataAndClear().Messages, r.agent ? bit : 0u);
        EXPECT_EQ(admin.GetDataAndClear().Messages, r.admin ? bit : 0u);
        // The Outlook block is notified on every row.
        EXPECT_EQ(outlook.GetDataAndClear().Messages, bit);
        if (r.saveOpen) {
            EXPECT_TRUE(waitUntil([&] { return posts > 0; }));
        }
        // Remaining posted events are processed so that a second post, if sent, would be counted
        // before the check.
        QCoreApplication::processEvents();
        EXPECT_EQ(posts, r.saveOpen ? 1 : 0);
        FreeTalkCore();
    }
}
