// Random rule texts and field values: the evaluator never crashes or hangs
// (a hang shows as the test's time-out), and a destination path it accepts
// always lies inside the destination folder.
#include "NamingFixture.h"

#include "data/jobs/Destinations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>

namespace qs {
namespace {

// Fragments of rule syntax joined at random into rule texts: field keywords, modifiers with huge
// or negative numbers, path characters, backtracking and recursive patterns, and multi-byte and
// control characters. The guillemets are listed twice so fields open and close more often.
const char* const kPieces[] = {
    "«",
    "»",
    "«",
    "»",
    "[",
    "]",
    "[-",
    " ",
    "  ",
    "/",
    "\\",
    "..",
    ".",
    "*",
    "\"",
    "'",
    ":",
    "ORIGINAL Name",
    "USER",
    "COMPUTER",
    "FOLDER Drawer",
    "FOLDER Level 1",
    "FOLDER Level",
    "FOLDER Parent 9",
    "FOLDER Parent",
    "Parent ",
    "DATE",
    "DATE CREATED",
    "DATE MODIFIED",
    "yyyy",
    "mmmm",
    "dddddd",
    "hh:nn",
    "c",
    "am/pm",
    "z",
    "INC",
    "INC 99",
    "INC -4",
    "INC 99999999999",
    "BARCODE",
    "ZONE 1,2,3,4 P2",
    "REGEX",
    "REGEX7",
    "REGEX99999999999",
    "-X",
    "-X1 ",
    "-X-3 ",
    "-X0 ",
    "-X99 ",
    "-L",
    "-L3",
    "-l99999999999",
    "-R",
    "-R2",
    "-UC",
    "-LC",
    "-TC",
    "-NS",
    "-LN",
    "(a+)+$",
    "(",
    ")",
    "(?R)",
    "(a|aa)*b",
    "(*LIMIT_MATCH=9)",
    "\\d+",
    "^",
    "$",
    "a",
    "Z",
    "0",
    "9",
    "é",
    "\xF0\x9F\x98\x80",
    "\t",
    "\r\n",
};

// Values given as both the old name and the callback's answer, including parent-folder steps, both
// slash kinds, field and modifier syntax, wildcard characters and an empty text.
const char* const kValues[] = {
    "..",      ".",     "../x",
    "a/b",     "\\",    "",
    " ",       "x",     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
    "«INC 5»", "[-UC]", "..\\..\\etc",
    "*?<>|",
};

// Concatenates the given number of random pieces; a count of 0 gives an empty text.
QString randomText(QRandomGenerator& rng, int pieces)
{
    QString s;
    for (int i = 0; i < pieces; ++i)
        s += QString::fromUtf8(kPieces[rng.bounded(int(std::size(kPieces)))]);
    return s;
}

TEST(NamingFuzz, RandomRulesNeverCrashHangOrLeaveTheFolder)
{
    test::NamingModel m;
    const QString out = test::tempPath(QStringLiteral("Out"));
    const QString cab = test::tempPath(QStringLiteral("Cab/Drawer/A/B"));
    test::writeFile(QStringLiteral("Out/x 01.pdf"), "x");
    const QString input = test::writeFile(QStringLiteral("In/Scan 01.pdf"), "x");
    m.cabinets->cabinets.insert(
        QStringLiteral("cab"),
        TNamingCabinet{QStringLiteral("Cab"), test::tempPath(QStringLiteral("Cab")), 0, 0});

    // A fixed seed makes every run draw the same sequence, so a failure repeats.
    QRandomGenerator rng(20261212);
    QString value;
    const TOnNamingGetFieldValue cb = [&](int, const QString&, int, QString& v) { v = value; };
    int accepted = 0, refused = 0;
    // Each round evaluates a random rule and checks that its pipe form keeps the name, then builds
    // a random destination and checks the path it yields.
    for (int i = 0; i < 5000; ++i) {
        value = QString::fromUtf8(kValues[rng.bounded(int(std::size(kValues)))]);
        TNaming rule(nullptr, m.model.get());
        rule.Data().Name = randomText(rng, 1 + rng.bounded(12));
        // IncrementID ranges from -2 to 12 and ContextID from 0 to 3, since the upper bound of
        // bounded is exclusive.
        rule.Data().IncrementID = rng.bounded(-2, 13);
        rule.Data().ContextID = rng.bounded(0, 4);
        rule.Data().FoldersText = randomText(rng, rng.bounded(4));
        rule.SetOnNamingGetFieldValue(cb);
        // About one round in four evaluates as an example.
        const bool example = rng.bounded(4) == 0;
        rule.EvaluateNaming(value, QStringLiteral("pdf"), out, cab, QStringLiteral("cab"),
                            QStringLiteral("Drawer"), example);
        rule.IsInContext(ncFile, cab, true);
        TNaming copy(nullptr, m.model.get());
        copy.GetValuesFromDataString(rule.BuildDataString());
        // The name must survive BuildDataString and GetValuesFromDataString whatever characters it
        // holds.
        ASSERT_EQ(copy.Data().Name, rule.Data().Name);

        TRecDestination d;
        // One destination in three gets a random main folder; only rounds that keep out are
        // counted and checked.
        d.MainDir = rng.bounded(3) == 0 ? randomText(rng, 3) : out;
        d.FileTypeID = rng.bounded(-1, 25);
        d.FileNameExp = randomText(rng, rng.bounded(8));
        d.FolderNameExp = rng.bounded(2) ? randomText(rng, rng.bounded(6)) : QString();
        d.FileNameInc = rng.bounded(0, 4);
        d.CabName = QStringLiteral("cab");
        d.DrawerName = QStringLiteral("Drawer");
        QString path;
        const bool ok =
            GetDestinationPath(input, d, false, path, cb, nullptr, false, m.model.get());
        if (d.MainDir == out)
            ++(ok ? accepted : refused);
        if (ok && d.MainDir == out) {
            // cleanPath resolves any .. parts first, so a path that climbs out of out fails the
            // prefix check.
            ASSERT_TRUE(QDir::cleanPath(path).startsWith(out + u'/'))
                << "rule " << d.FolderNameExp.toStdString() << " | " << d.FileNameExp.toStdString()
                << " value " << value.toStdString() << " -> " << path.toStdString();
        }
    }
    // Both outcomes occur, so the check above runs on accepted paths.
    EXPECT_GT(accepted, 100);
    // At least one refusal shows that random rules are not all accepted.
    EXPECT_GT(refused, 0);
}

// Modifier groups written one after another at a field's end apply as the
// same modifiers written in one group.
TEST(NamingFuzz, ModifierGroupsInARowApplyAsOne)
{
    test::NamingModel m;
    const char* const modifiers[] = {"-UC", "-LC", "-TC", "-NS", "-LN", "-L3", "-R2", "-l4", "-r5"};
    const char* const gaps[] = {"", " ", "  "};
    const char* const names[] = {"report", "Hello wORLD", "lost sheep 42", "a", ""};
    QRandomGenerator rng(20261213);
    // Picks two or three modifiers and writes them once as separate groups, each preceded by none,
    // one or two blanks, and once as a single space-joined group; both texts must give the same
    // name.
    for (int i = 0; i < 500; ++i) {
        const QString name = QString::fromUtf8(names[rng.bounded(int(std::size(names)))]);
        QStringList picked;
        QString split;
        for (int n = 2 + rng.bounded(2); n > 0; --n) {
            picked.append(QString::fromUtf8(modifiers[rng.bounded(int(std::size(modifiers)))]));
            split += QString::fromUtf8(gaps[rng.bounded(int(std::size(gaps)))]) + u'[' +
                     picked.last() + u']';
        }
        // A fresh rule per call, so nothing from the first evaluation affects the second.
        const auto eval = [&](const QString& groups) {
            TNaming rule(nullptr, m.model.get());
            rule.Data().Name = QStringLiteral("«ORIGINAL Name") + groups + QStringLiteral("»x");
            return rule.EvaluateNaming(name, QStringLiteral(".pdf"), {}, {}, {}, {}, false);
        };
        const QString one = QStringLiteral(" [") + picked.join(u' ') + u']';
        ASSERT_EQ(eval(split), eval(one)) << split.toStdString() << " on " << name.toStdString();
    }
}

} // namespace
} // namespace qs
