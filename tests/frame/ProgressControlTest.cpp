/*
 * Tests TProgressControl, the panel that shows the progress records a TProgress writer puts into
 * the shared blocks named after kBase and a slot. Each test builds a Panel, a shown host widget
 * with the control as its child, writes through a TProgress on the same base and slot, and calls
 * UpdateProgress so the control reads the blocks and refreshes its child widgets, which the tests
 * find by object name. With resume set, updates arrive through the control's relay thread without
 * UpdateProgress calls, so those tests poll with waitUntil. Cancel and clear travel the other way:
 * the control writes flags back into the writer's main record.
 */
#include "frame/ui/ProgressControl.h"
#include "support/ChildWidget.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include <memory>

using namespace qs;
using qs::test::waitUntil;

namespace {

const QString kBase = QStringLiteral("Panel_Progress_Map");

struct Panel {
    // The host is shown at once because a hidden host is not updated; the control is owned by the
    // host through Qt parenting, so the control pointer is valid only while host lives.
    explicit Panel(int slot = 0, bool resume = false)
    {
        host = std::make_unique<QWidget>();
        host->resize(600, 40);
        host->show();
        control = new TProgressControl(host.get(), kBase, slot, resume);
    }
    template <typename T = QWidget> T* child(const char* name) const
    {
        return test::child<T>(*host, name);
    }
    QString msg() const { return child<QLabel>("pnlMsg")->text(); }
    // A child counts as shown when it is not explicitly hidden, whatever the host's own
    // visibility.
    bool shown(const char* name) const { return !child(name)->isHidden(); }

    std::unique_ptr<QWidget> host;
    TProgressControl* control; // child of host
};

} // namespace

TEST(ProgressControl, HiddenUntilSomethingIsWritten)
{
    Panel p;
    EXPECT_TRUE(p.control->IsProgressHidden());
    EXPECT_FALSE(p.shown("pnlShell"));
    p.control->UpdateProgress(); // no writer yet
    EXPECT_TRUE(p.control->IsProgressHidden());

    // Creating the block from this side leaves only its initial record with no message, so the
    // control stays hidden.
    TProgressMap created(kBase, 0, true); // a block with the initial record only
    p.control->UpdateProgress();
    EXPECT_TRUE(p.control->IsProgressHidden());
}

TEST(ProgressControl, ShowsMainAndSecondaryLines)
{
    Panel p;
    TProgress writer(kBase, 0);
    bool cancel = false;
    // Default fills the main line with a message, position 40 and cancel allowed; SimpleEx fills
    // the secondary line.
    writer.Default(QStringLiteral("Copying files"), 40, true, cancel);
    writer.SimpleEx(QStringLiteral("side"), true);
    p.control->UpdateProgress();
    EXPECT_FALSE(p.control->IsProgressHidden());
    EXPECT_TRUE(p.shown("pnlShell"));
    EXPECT_EQ(p.msg(), QStringLiteral("Copying files"));
    EXPECT_EQ(p.child<QProgressBar>("pbPos")->value(), 40);
    EXPECT_TRUE(p.shown("pnlPos"));
    // Past the last page the record says 110; the bar stops at 100.
    writer.Process(12, 10, false, {});
    p.control->UpdateProgress();
    EXPECT_EQ(writer.Map()->GetData().Pos, 110);
    EXPECT_EQ(p.child<QProgressBar>("pbPos")->value(), 100);
    writer.Default(QStringLiteral("Copying files"), 40, true, cancel);
    p.control->UpdateProgress();
    EXPECT_TRUE(p.shown("pnlCancel"));
    EXPECT_EQ(p.child<QLabel>("pnlMsgEx")->text(), QStringLiteral("side"));
    // The secondary line had no percentage, so its bar panel stays hidden.
    EXPECT_FALSE(p.shown("pnlPosEx"));
    EXPECT_FALSE(p.shown("pnlTop")) << "slot 0 has no job line";

    // A Route record does not allow cancel, so the link goes, and a Scan record has position -1,
    // which hides the main bar.
    writer.Route(1, 3);
    p.control->UpdateProgress();
    EXPECT_FALSE(p.shown("pnlCancel"));
    writer.Scan(1);
    p.control->UpdateProgress();
    EXPECT_FALSE(p.shown("pnlPos"));
}

TEST(ProgressControl, SecondaryBarOnlyForAPercentage)
{
    Panel p;
    TProgress writer(kBase, 0);
    writer.Simple(QStringLiteral("m"), true);
    struct Row {
        int pos;
        bool shown;
        int value;
    };
    // Only 0 to 100 shows the secondary bar; -1, 120 and -100 hide it, and the bar value is held
    // within 0..100 even while hidden, so 120 leaves 100 and -100 leaves 0.
    for (const Row& r : {Row{-1, false, 0}, Row{30, true, 30}, Row{100, true, 100},
                         Row{120, false, 100}, Row{-100, false, 0}}) {
        TRecProgress rec = ZeroProgressRecord();
        rec.Msg.set(QStringLiteral("ex"));
        // The record's position is one byte, so each row's value must fit in -128..127.
        rec.Pos = qint8(r.pos);
        // The record goes straight into the secondary block, past the writer's message methods.
        writer.MapEx()->SetData(rec);
        p.control->UpdateProgress();
        EXPECT_EQ(p.shown("pnlPosEx"), r.shown) << r.pos;
        EXPECT_EQ(p.shown("pbPosEx"), r.shown) << r.pos;
        EXPECT_EQ(p.child<QProgressBar>("pbPosEx")->value(), r.value) << r.pos;
    }
}

TEST(ProgressControl, FinishedKeepsTheBarStateAndClearHides)
{
    Panel p;
    TProgress writer(kBase, 0);
    // Build gives a position, so the main bar is shown before the finished record arrives.
    writer.Build(2, 4);
    p.control->UpdateProgress();
    ASSERT_TRUE(p.shown("pnlPos"));
    TRecProgress rec = writer.LastInfo();
    rec.Msg.set(QStringLiteral("FINISHED"));
    // A FINISHED record with position -1 keeps the bar visible as it was, where a -1 position
    // otherwise hides it.
    rec.Pos = -1;
    writer.Map()->SetData(rec);
    p.control->UpdateProgress();
    EXPECT_TRUE(p.shown("pnlPos"));
    EXPECT_EQ(p.msg(), QStringLiteral("FINISHED"));

    // Clear on the writer makes the next update hide the whole panel.
    writer.Clear();
    p.control->UpdateProgress();
    EXPECT_TRUE(p.control->IsProgressHidden());
    EXPECT_FALSE(p.shown("pnlShell"));
}

TEST(ProgressControl, JobLineForSlotsAboveZero)
{
    // The job line appears only for slots above 0 and joins job name and input path with ' | '
    // after 'Job: '.
    Panel p(2);
    TProgress writer(kBase, 2);
    writer.SetInputJobName(QStringLiteral("Nightly"));
    writer.SetInputPath(QStringLiteral("/in/a.tif"));
    writer.Simple(QStringLiteral("m"), true);
    p.control->UpdateProgress();
    EXPECT_TRUE(p.shown("pnlTop"));
    EXPECT_EQ(p.child<QLabel>("pnlTop")->text(), QStringLiteral("Job: Nightly | /in/a.tif"));
}

TEST(ProgressControl, CancelLinkReachesTheWriterAtTheNextUpdate)
{
    Panel p;
    TProgress writer(kBase, 0);
    bool cancel = false;
    writer.Default(QStringLiteral("work"), 10, true, cancel);
    p.control->UpdateProgress();
    emit p.child<QLabel>("urlCancel")->linkActivated(QStringLiteral(";"));
    EXPECT_FALSE(writer.Map()->GetData().Cancelled) << "handed over at the next update";
    p.control->UpdateProgress();
    EXPECT_TRUE(writer.Map()->GetData().Cancelled);
    // The writer's next Default reads the Cancelled flag and reports it through cancel.
    writer.Default(QStringLiteral("work"), 20, true, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(p.msg(), QStringLiteral("work"));
}

TEST(ProgressControl, ClearProgressHidesAndAcknowledges)
{
    Panel p;
    TProgress writer(kBase, 0);
    writer.Simple(QStringLiteral("m"), true);
    p.control->UpdateProgress();
    // A cancel is left pending first so the clear can be shown to drop it.
    emit p.child<QLabel>("urlCancel")->linkActivated(QStringLiteral(";"));
    p.control->ClearProgress();
    EXPECT_TRUE(p.control->IsProgressHidden());
    const TRecProgress rec = writer.Map()->GetData();
    EXPECT_TRUE(rec.Clear);
    EXPECT_FALSE(rec.Cancelled) << "a clear drops the pending Cancel";
    EXPECT_EQ(rec.Msg.text(), QStringLiteral("m")) << "only the flags are written back";
    // The dropped cancel is not delivered by a later update either.
    p.control->UpdateProgress();
    EXPECT_FALSE(writer.Map()->GetData().Cancelled);
}

TEST(ProgressControl, HiddenHostIsNotUpdated)
{
    Panel p;
    TProgress writer(kBase, 0);
    writer.Simple(QStringLiteral("m"), true);
    // While the host is hidden the update is skipped and the panel stays hidden; once the host is
    // shown the same record gets through.
    p.host->hide();
    p.control->UpdateProgress();
    EXPECT_TRUE(p.control->IsProgressHidden());
    p.host->show();
    p.control->UpdateProgress();
    EXPECT_FALSE(p.control->IsProgressHidden());
}

TEST(ProgressControl, RelayThreadDeliversUpdates)
{
    // With resume set the relay thread runs, so this test makes no UpdateProgress calls.
    Panel p(0, true);
    ASSERT_TRUE(p.control->Thread()->isRunning());
    TProgress writer(kBase, 0);
    writer.Simple(QStringLiteral("relayed"), true);
    EXPECT_TRUE(waitUntil([&] { return p.msg() == QStringLiteral("relayed"); }));
    writer.SimpleEx(QStringLiteral("relayed ex"), true);
    EXPECT_TRUE(waitUntil(
        [&] { return p.child<QLabel>("pnlMsgEx")->text() == QStringLiteral("relayed ex"); }));
}

TEST(ProgressControl, RelayThreadStopsWithThePanel)
{
    // Both ways of destroying the panel are checked: deleting the control itself, or destroying
    // the host, which deletes the control as its child.
    for (bool viaHost : {false, true}) {
        Panel p(0, true);
        TProgress writer(kBase, 0);
        bool finished = false;
        QObject::connect(p.control->Thread(), &QThread::finished, [&] { finished = true; });
        // An update may still be queued when the panel goes.
        writer.Simple(QStringLiteral("late"), true);
        // QPointer turns null when its widget is deleted, which shows the shell went together with
        // the control.
        QPointer<QWidget> shell = p.control->Shell();
        if (viaHost)
            p.host.reset();
        else
            delete p.control;
        // The relay thread has finished by the time the destruction returns, even with an update
        // still queued.
        EXPECT_TRUE(finished) << viaHost;
        EXPECT_TRUE(shell.isNull());
        // Events still posted are handled before the next round builds a new panel.
        QCoreApplication::processEvents();
    }
}
