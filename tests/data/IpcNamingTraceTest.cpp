// A «FOLDER Level» field traces how it found its folder to the debug viewer,
// here another process that logs what it receives.
#include "NamingFixture.h"

#include "support/PeerProcess.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

using test::PeerProcess;
using test::tempPath;

// The texts the viewer received, in order (sent in the ANSI code page).
QStringList tracesOf(const PeerProcess& viewer)
{
    QStringList texts;
    for (const QString& line : viewer.lines()) {
        // The viewer logs each message it receives as a line beginning "copydata "; other lines,
        // such as its "ready", are not traces.
        if (!line.startsWith(QStringLiteral("copydata ")))
            continue;
        // section(u' ', 3) keeps everything from the fourth space-separated field to the end of
        // the line, which is the hex of the message bytes.
        const QString hex = line.section(u' ', 3);
        // Latin-1 maps each byte to one character, so the texts come back as they were sent.
        texts.append(QString::fromLatin1(QByteArray::fromHex(hex.toLatin1())));
    }
    return texts;
}

TEST(IpcNamingTrace, LevelFieldsTraceCabinetBaseRuleFolderAndResult)
{
    PeerProcess viewer;
    ASSERT_TRUE(viewer.start({QStringLiteral("window"), QStringLiteral("TfrmVellDebug")}));
    // Waiting for "ready" means the viewer's window is up before the first trace is sent.
    ASSERT_FALSE(viewer.waitForLine(QStringLiteral("ready")).isEmpty());

    test::NamingModel m;
    const QString cab = tempPath(QStringLiteral("Cab"));
    const QString deep = tempPath(QStringLiteral("Cab/Clients/Client A/2024"));
    const QString advanced = tempPath(QStringLiteral("Cab/Advanced/Clients/Client B"));
    // Both cabinets point at the same folder and differ only in the third field. The expected
    // traces show the "adv" one taking its base under Advanced/.
    m.cabinets->cabinets.insert(QStringLiteral("cab"),
                                TNamingCabinet{QStringLiteral("Cab"), cab, 0, 0});
    m.cabinets->cabinets.insert(QStringLiteral("adv"),
                                TNamingCabinet{QStringLiteral("Adv"), cab, 1, 0});

    // Levels count from the base folder. In the first case, Cab/Clients/ gives "Client A" as level
    // 1 and "2024" as level 2. In the second, the base Cab/Advanced/Clients/ holds only "Client
    // B", so level 3 is empty and only "-" and the user's name remain.
    const struct {
        const char* cabinet;
        QString target;
        const char* expression;
        const char* value;
        QStringList traces;
    } cases[] = {
        {"cab",
         deep,
         "«FOLDER Level 2» x",
         "2024 x",
         {QStringLiteral("NO CabName - Cab"),
          QStringLiteral("NO GetBase - ") + cab + QStringLiteral("/Clients/"),
          QStringLiteral("NO Name - «FOLDER Level 2» x"), QStringLiteral("NO ADir - ") + deep,
          QStringLiteral("NO ARes - 2024")}},
        {"adv",
         advanced,
         "«FOLDER Level 3»-«USER»",
         "-alice",
         {QStringLiteral("NO CabName - Adv"),
          QStringLiteral("NO GetBase Advanced - ") + cab + QStringLiteral("/Advanced/Clients/"),
          QStringLiteral("NO Name - «FOLDER Level 3»-«USER»"),
          QStringLiteral("NO ADir - ") + advanced, QStringLiteral("NO ARes - ")}},
    };
    // seen counts the traces already matched, so each case compares only the traces its own
    // evaluation sent.
    qsizetype seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        TNaming rule(nullptr, m.model.get());
        rule.Data().Name = QString::fromUtf8(c.expression);
        EXPECT_EQ(rule.EvaluateNaming(QStringLiteral("n"), QStringLiteral(".pdf"), c.target,
                                      c.target, QString::fromUtf8(c.cabinet),
                                      QStringLiteral("Clients"), false),
                  QString::fromUtf8(c.value));
        // Each trace is handled by the viewer before the next is sent.
        ASSERT_TRUE(
            test::waitUntil([&] { return tracesOf(viewer).size() >= seen + c.traces.size(); }));
        EXPECT_EQ(tracesOf(viewer).mid(seen), c.traces);
        seen += c.traces.size();
    }
}

} // namespace
} // namespace qs
