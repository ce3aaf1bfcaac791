// The naming-expression evaluator: modifiers, every field kind, increments,
// versioning, FoldersText, the pipe form and hostile rule texts.
#include "NamingFixture.h"

#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qs {
namespace {

using test::tempPath;
using test::writeFile;

// Fixture that evaluates one rule text per call against the shared naming model; the callback,
// cabName and drawer members are set by a test beforehand and stay in effect for every later eval
// in that test.
class NamingEval : public testing::Test {
protected:
    // Builds a fresh rule on each call, so no increment or last value carries over between cases;
    // the extension is always ".pdf" and target is passed as both folder arguments of
    // EvaluateNaming.
    QString eval(const QString& expression, const QString& oldName, int increment = 0,
                 const QString& target = {}, bool example = false)
    {
        TNaming rule(nullptr, m.model.get());
        rule.Data().Name = expression;
        rule.Data().IncrementID = increment;
        // The callback is installed only when set, so after a test clears it device fields fall
        // back to their bracketed placeholders.
        if (callback)
            rule.SetOnNamingGetFieldValue(callback);
        const QString r = rule.EvaluateNaming(oldName, QStringLiteral(".pdf"), target, target,
                                              cabName, drawer, example);
        // Read back after evaluation because an «INC n» field in the expression can change the
        // rule's increment style.
        lastIncrement = rule.IncrementID();
        return r;
    }

    test::NamingModel m;
    // Answers device fields such as BARCODE, ZONE and REGEX; empty unless a test assigns it.
    TOnNamingGetFieldValue callback;
    // Cabinet name handed to EvaluateNaming for FOLDER Level and FOLDER Drawer fields; empty by
    // default.
    QString cabName;
    QString drawer;
    // IncrementID of the rule from the most recent eval call.
    int lastIncrement = 0;
};

// One expected result of evaluating expression on oldName with increment 0, no target and no
// example; an empty expected means no name.
struct Case {
    const char* expression;
    const char* oldName;
    const char* expected;
};

TEST_F(NamingEval, Modifiers)
{
    // Cuts apply in written order: on abcdefgh, -L4 keeps abcd and then -R2 keeps cd, while -R2
    // first keeps gh and -L4 of gh stays gh. With -X the number picks a capture group, and any
    // number that names no group falls back to the whole match.
    const Case cases[] = {
        {"«ORIGINAL Name [-L3 -UC]»", "report", "REP"},
        // The cut written first runs first.
        {"«ORIGINAL Name [-L4 -R2]»", "abcdefgh", "cd"},
        {"«ORIGINAL Name [-R2 -L4]»", "abcdefgh", "gh"},
        {"«ORIGINAL Name [-l3]»", "abcdefgh", "abc"},
        // The first "-L" is the one of -LC: no cut.
        {"«ORIGINAL Name [-LC -L4]»", "ABCDEFGH", "abcdefgh"},
        {"«ORIGINAL Name [-UC]»", "straße ok", "STRAßE OK"},
        {"«ORIGINAL Name [-TC]»", "hello wORLD", "Hello World"},
        {"«ORIGINAL Name [-NS]»", "a b  c", "abc"},
        {"«ORIGINAL Name [-LN]»", "lOsTEGi", "1057661"},
        {"«ORIGINAL Name [-UC -NS -L5]»", "ab cd ef", "ABCD"},
        // No closing bracket: no modifiers.
        {"«ORIGINAL Name [-UC»", "abc", "abc"},
        // -X: a group, no number (whole match), 0, negative and beyond the groups.
        {"«ORIGINAL Name [-X1 (\\d+)-(\\d+)]»", "inv 12-34", "12"},
        {"«ORIGINAL Name [-X2 (\\d+)-(\\d+)]»", "inv 12-34", "34"},
        {"«ORIGINAL Name [-X (\\d+)-(\\d+)]»", "inv 12-34", "12-34"},
        {"«ORIGINAL Name [-X0 (\\d+)-(\\d+)]»", "inv 12-34", "12-34"},
        {"«ORIGINAL Name [-X-1 (\\d+)-(\\d+)]»", "inv 12-34", "12-34"},
        {"«ORIGINAL Name [-X9 (\\d+)-(\\d+)]»", "inv 12-34", "12-34"},
        {"«ORIGINAL Name [-X1 ^INV]»", "inv 12-34", "inv"},
        {"«ORIGINAL Name [-X1 (z+)]»", "inv 12-34", "inv 12-34"},
        {"«ORIGINAL Name [-X1 (]»", "inv 12-34", "inv 12-34"},
        // A pattern's own brackets stay in the pattern.
        {"«ORIGINAL Name [-X1 [0-9]+-([0-9]+)]»", "inv 12-34", "34"},
        {"«ORIGINAL Name [-X0 x\\]+]»", "inv x]] 1", "x]]"},
        // A cut before -X applies to the match; one after it (any case) is
        // part of the pattern and never cuts.
        {"«ORIGINAL Name [-L1 -X0 \\d+]»", "abc123", "1"},
        {"«ORIGINAL Name [-X0 \\d+ -l2]»", "abc123", "abc123"},
        // Every group at the field's end applies, as one group would; a -X
        // pattern ends with its group, so a cut or case in a later group applies.
        {"«ORIGINAL Name [-UC] [-L2]»", "report", "RE"},
        {"«ORIGINAL Name [-L2] [-UC]»", "report", "RE"},
        {"«ORIGINAL Name [-TC][-NS]»", "hello wORLD", "HelloWorld"},
        {"«ORIGINAL Name [-L4]  [-R2] [-UC]»", "abcdefgh", "CD"},
        {"«ORIGINAL Name [-R2] [-L4]»", "abcdefgh", "gh"},
        {"«ORIGINAL Name [-X1 (\\d+)-(\\d+)] [-L1]»", "inv 12-34", "1"},
        {"«ORIGINAL Name [-X0 [a-z]+] [-UC]»", "abc123", "ABC"},
        {"«ORIGINAL Name [-X0 \\d+ -L1] [-UC]»", "abc123", "ABC123"},
        // A "-L" or "-R" inside the pattern is no cut; the cut of a later
        // group is found past it, with its own number.
        {"«ORIGINAL Name [-X INV-R\\d+] [-R5]»", "Scan INV-R12345 final", "12345"},
        {"«ORIGINAL Name [-X inv-r\\d+] [-r3]»", "Scan INV-R12345 final", "345"},
        {"«ORIGINAL Name [-X [A-R]\\d+] [-R2]»", "x Q789 y", "89"},
        {"«ORIGINAL Name [-X [A-L]\\d+] [-L2]»", "x K789 y", "K7"},
        {"«ORIGINAL Name [-X1 INV-L(\\d+)-R(\\d+)] [-R2 -L1]»", "INV-L123-R456", "2"},
        {"«ORIGINAL Name [-L3] [-X INV-R\\d+] [-R5]»", "INV-R12345", "INV"},
        // Catastrophic backtracking ends as no match.
        {"«ORIGINAL Name [-X0 (a+)+$]»", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!"},
        {"«ORIGINAL Name [-X0 (*LIMIT_MATCH=100000000)(a+)+$]»", "aaaa!", "aaaa!"},
        // Cleaning removes first, then trims.
        {"«ORIGINAL Name»", "Report *", "Report"},
        {"«ORIGINAL Name [-R3]»", "ab: c", "c"},
    };
    for (const Case& c : cases) {
        // Every case shares one assertion, so the trace names the expression of any failing case.
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(QString::fromUtf8(c.expression), QString::fromUtf8(c.oldName)),
                  QString::fromUtf8(c.expected));
    }
}

// A real evaluation turns letters into digits under -LN, while an example evaluation shows the
// ORIGINAL placeholder with its letters kept.
TEST_F(NamingEval, LettersAsDigitsOnlyInRealEvaluations)
{
    const QString expr = QStringLiteral("«ORIGINAL Name [-LN]»");
    // The fifth argument true makes this an example evaluation.
    EXPECT_EQ(eval(expr, QStringLiteral("lost"), 0, {}, true), QStringLiteral("ORIGINAL"));
    // A placeholder counts as an example: "[BARCODE]" keeps its letters.
    EXPECT_EQ(eval(QStringLiteral("«BARCODE [-LN]»"), QStringLiteral("x")),
              QStringLiteral("[BARCODE]"));
}

// Plain DATE fields format the fixture's fixed clock, with mm for the month and nn for the
// minutes; DATE MODIFIED and DATE CREATED take the source file's time or the module's fallback
// dates.
TEST_F(NamingEval, DateFields)
{
    // tempPath and writeFile share the same relative root, so dir is the folder that holds
    // Scan.pdf.
    const QString dir = tempPath(QStringLiteral("dates"));
    const QString file = writeFile(QStringLiteral("dates/Scan.pdf"), "x");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime modified(QDate(2025, 7, 4), QTime(18, 5, 0));
    // The modification time is set explicitly so the DATE MODIFIED checks below do not depend on
    // when the test runs.
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    f.close();

    // Each result comes from the fixture's fixed clock; the slash in yyyy/mm/dd does not reach the
    // name, while dashes and dots do.
    const Case cases[] = {
        {"«DATE yyyy/mm/dd»", "x", "20260314"},
        {"«DATE dd-mm-yyyy»", "x", "14-03-2026"},
        {"«DATE hh.nn»", "x", "09.26"},
        {"«DATE mmmm d»", "x", "March 14"},
        // The modifier group is no part of the format.
        {"«DATE yyyy [-NS]»", "x", "2026"},
        {"«DATE mmm [-UC]»", "x", "MAR"},
        // A bracketed group that holds no modifier is part of the format.
        {"«DATE yyyy [Q]»", "x", "2026 [Q]"},
        {"«DATE yyyy [Q] [-NS]»", "x", "2026[Q]"},
        {"«DATE mmm [-UC] [-L2]»", "x", "MA"},
        {"«DATE yyyy [Q] [-NS][-L6]»", "x", "2026["},
        {"«DATE ddd»", "x", "Sat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval(QString::fromUtf8(c.expression), QString::fromUtf8(c.oldName)),
                  QString::fromUtf8(c.expected));
    }

    // DATE MODIFIED of the source file, found by its full path or in the folder.
    EXPECT_EQ(eval(QStringLiteral("«DATE MODIFIED yyyy-mm-dd»"), file),
              QStringLiteral("2025-07-04"));
    // With a bare base name the source is looked up in dir, the target, by that name plus eval's
    // .pdf extension.
    EXPECT_EQ(eval(QStringLiteral("«DATE MODIFIED yyyy-mm-dd»"), QStringLiteral("Scan"), 0, dir),
              QStringLiteral("2025-07-04"));
    // A missing source: the module's dates, else no date (and so no name).
    EXPECT_EQ(eval(QStringLiteral("«DATE MODIFIED yyyy»"), QStringLiteral("Gone"), 0, dir),
              QString());
    // Set only after the missing-source check above, so that check sees no fallback; the next two
    // cases take their years from these values.
    NamingFileModified = QDateTime(QDate(2020, 1, 2), QTime(3, 4));
    NamingFileCreated = QDateTime(QDate(2019, 5, 6), QTime(7, 8));
    EXPECT_EQ(eval(QStringLiteral("«DATE MODIFIED yyyy»"), QStringLiteral("Gone"), 0, dir),
              QStringLiteral("2020"));
    EXPECT_EQ(eval(QStringLiteral("«DATE CREATED yyyy»"), QStringLiteral("Gone"), 0, dir),
              QStringLiteral("2019"));
    // Examples show the current time.
    EXPECT_EQ(eval(QStringLiteral("«DATE CREATED yyyy»"), {}, 0, {}, true), QStringLiteral("2026"));

    // A rule built directly, so SetNowDate can replace the fixture's clock as the time used by its
    // DATE field.
    TNaming rule(nullptr, m.model.get());
    rule.Data().Name = QStringLiteral("«DATE yyyy»");
    rule.SetNowDate(QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
    // LastValue afterwards holds the same name that EvaluateNaming returned.
    EXPECT_EQ(rule.EvaluateNaming(QStringLiteral("x"), {}, {}, {}, {}, {}, false),
              QStringLiteral("1999"));
    EXPECT_EQ(rule.LastValue(), QStringLiteral("1999"));
}

// USER comes from the fixture's user alice; COMPUTER comes from the host.
TEST_F(NamingEval, UserComputerUnknownAndEmptyFields)
{
    EXPECT_EQ(eval(QStringLiteral("«USER [-UC]» x"), QStringLiteral("n")),
              QStringLiteral("ALICE x"));
    // The expected value goes through the same cleaning and trimming, so the check holds on any
    // machine name.
    EXPECT_EQ(eval(QStringLiteral("«COMPUTER»"), QStringLiteral("n")),
              RemoveInvalidChars(GetComputerNameStr()).trimmed());
    // Every field empty: no name. Literal text alone is kept as it stands.
    EXPECT_EQ(eval(QStringLiteral("A «FOO» B"), QStringLiteral("n")), QString());
    // «INC 3» as the only field, with no target folder, also gives no name.
    EXPECT_EQ(eval(QStringLiteral("«INC 3»"), QStringLiteral("n")), QString());
    EXPECT_EQ(eval(QStringLiteral("Plain"), QStringLiteral("n")), QStringLiteral("Plain"));
    // Runs of blanks collapse.
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name»   -  «USER»"), QStringLiteral("a  b")),
              QStringLiteral("a b - alice"));
    // An empty old name with «ORIGINAL: no name; as an example, the example text.
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name» x"), QString()), QString());
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name» x"), QString(), 0, {}, true),
              QStringLiteral("ORIGINAL x"));
    // A value that holds a later field's text is not taken for it.
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name»-«USER»"), QStringLiteral("«USER»")),
              QStringLiteral("«USER»-alice"));
}

// The callback gets the field type, the argument text and the regex group number, and its answer
// is then cleaned and modified like any other value.
TEST_F(NamingEval, DeviceFieldsThroughTheCallback)
{
    QList<std::tuple<int, QString, int>> calls;
    // Records each call; barcode fields answer a text holding a slash and a colon, every other
    // field answers val.
    callback = [&](int type, const QString& params, int index, QString& value) {
        calls.append({type, params, index});
        value = type == nfBarCode ? QStringLiteral("ab/c:d") : QStringLiteral("val");
    };
    // ab/c:d loses its slash and colon, and -UC then gives ABCD.
    EXPECT_EQ(eval(QStringLiteral("«BARCODE 1 P2 [-UC]»"), QStringLiteral("n")),
              QStringLiteral("ABCD"));
    EXPECT_EQ(eval(QStringLiteral("«ZONE 1,2,3,4»"), QStringLiteral("n")), QStringLiteral("val"));
    // REGEX2 hands group 2 to the callback, and -L2 cuts val to va.
    EXPECT_EQ(eval(QStringLiteral("«REGEX2 inv (\\d+) [-L2]»"), QStringLiteral("n")),
              QStringLiteral("va"));
    const QList<std::tuple<int, QString, int>> expected{
        {nfBarCode, QStringLiteral("1 P2"), 0},
        {nfZone, QStringLiteral("1,2,3,4"), 0},
        {nfRegex, QStringLiteral("inv (\\d+)"), 2},
    };
    // Exactly three calls in evaluation order, with the modifier group already stripped from each
    // argument.
    EXPECT_EQ(calls, expected);

    // Without a callback each device field shows as a bracketed placeholder; REGEX1 shows as
    // [REGEX], without its number.
    callback = nullptr;
    EXPECT_EQ(eval(QStringLiteral("«BARCODE»"), QStringLiteral("n")), QStringLiteral("[BARCODE]"));
    EXPECT_EQ(eval(QStringLiteral("«ZONE»-«REGEX1 x»"), QStringLiteral("n")),
              QStringLiteral("[ZONE]-[REGEX]"));
    // With NamingKeepDeviceFields set, a device field's text stays in the name exactly as written,
    // lower case included, while ORIGINAL is still evaluated.
    NamingKeepDeviceFields = true;
    EXPECT_EQ(eval(QStringLiteral("«barcode 1» «ORIGINAL Name»"), QStringLiteral("n")),
              QStringLiteral("«barcode 1» n"));
}

TEST_F(NamingEval, DeviceFieldArgumentsAndValues)
{
    // The callback gets the argument without the modifier group only, and
    // its value loses the nine characters and every control character.
    struct DeviceCase {
        const char* expression;
        // The text the callback returns for this case.
        QString answer;
        const char* params;
        // Group number the callback must receive; 0 when REGEX carries no number.
        int group;
        QString expected;
    };
    // For «REGEX2 (\d+)\[(\d+)\] [-L2]» the escaped brackets stay in the argument, the trailing
    // [-L2] is split off, and the answer 1234 is cut to 12.
    const DeviceCase cases[] = {
        {"«REGEX1 ([A-Z]+) [-LC]»", QStringLiteral("ABC"), "([A-Z]+)", 1, QStringLiteral("abc")},
        {"«REGEX INV-[0-9]»", QStringLiteral("INV-7"), "INV-[0-9]", 0, QStringLiteral("INV-7")},
        {"«REGEX2 (\\d+)\\[(\\d+)\\] [-L2]»", QStringLiteral("1234"), "(\\d+)\\[(\\d+)\\]", 2,
         QStringLiteral("12")},
        {"«REGEX1 [-0-9]+ [-UC]»", QStringLiteral("a-1"), "[-0-9]+", 1, QStringLiteral("A-1")},
        // An escaped "]" at the end closes no group, whatever brackets come before.
        {"«REGEX ([0-9]+)]-NS [x\\]»", QStringLiteral("a b"), "([0-9]+)]-NS [x\\]", 0,
         QStringLiteral("a b")},
        {"«REGEX [-NS] x\\]»", QStringLiteral("a b"), "[-NS] x\\]", 0, QStringLiteral("a b")},
        {"«REGEX x\\] [-NS] [-UC]»", QStringLiteral("a b"), "x\\]", 0, QStringLiteral("AB")},
        {"«BARCODE 1 [-UC]»", QStringLiteral("ab"), "1", 0, QStringLiteral("AB")},
        {"«BARCODE 1»", QString::fromUtf16(u"INV\0x", 5), "1", 0, QStringLiteral("INVx")},
        {"«ZONE 1,2,3,4 [-NS]»", QStringLiteral("a\tb\r\nc\x7f d\x01"), "1,2,3,4", 0,
         QStringLiteral("abcd")},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.expression);
        QString params;
        int group = -1;
        // Captures c by reference, so each iteration answers with its own case's text.
        callback = [&](int, const QString& p, int index, QString& value) {
            params = p;
            group = index;
            value = c.answer;
        };
        EXPECT_EQ(eval(QString::fromUtf8(c.expression), QStringLiteral("n")), c.expected);
        EXPECT_EQ(params, QString::fromUtf8(c.params));
        EXPECT_EQ(group, c.group);
    }
    // The old name is cleaned alike.
    callback = nullptr;
    // A NUL and a control character are dropped from the old name before it enters the name.
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name».x"), QString::fromUtf16(u"a\0b\x1f", 4)),
              QStringLiteral("ab.x"));
}

// A name of 32767 characters passes and one more is refused, with increment digits counted: 32766
// a's plus b make 32767, plus bc make 32768, and 32765 a's plus b plus two digits also reach
// 32768.
TEST_F(NamingEval, NamesPastTheBoundAreNoNames)
{
    const QString dir = tempPath(QStringLiteral("bound"));
    const QString field = QStringLiteral("«ORIGINAL Name»");
    const struct {
        QString expression;
        const char* oldName;
        int increment;
        qsizetype expectedSize; // 0: no name
    } cases[] = {
        {QString(32766, u'a') + field, "b", 0, 32767},
        {QString(32766, u'a') + field, "bc", 0, 0},
        {QString(32765, u'a') + field, "b", 2, 0},
        {QString(32764, u'a') + field, "b", 2, 32767},
        {QString(32768, u'a'), "b", 0, 0},
        {field.repeated(400),
         "0123456789012345678901234567890123456789012345678901234567890123456789"
         "012345678901234567890123456789",
         0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression.size());
        // A fresh rule per case, using dir as a real target folder so increments are worked out
        // against it.
        TNaming rule(nullptr, m.model.get());
        rule.Data().Name = c.expression;
        rule.Data().IncrementID = c.increment;
        const QString name = rule.EvaluateNaming(QString::fromUtf8(c.oldName),
                                                 QStringLiteral(".pdf"), dir, dir, {}, {}, false);
        EXPECT_EQ(name.size(), c.expectedSize);
        // LastValue equals the returned name, empty as well when the name is refused.
        EXPECT_EQ(rule.LastValue(), name);
        // A name too long for a file gives no numbered names either.
        QStringList list;
        rule.GetMultiIncrExpressions(list, 3, QString::fromUtf8(c.oldName), QStringLiteral(".pdf"),
                                     dir, {}, {});
        // A refused name gives an empty list; an accepted one gives a non-empty list.
        EXPECT_EQ(list.isEmpty(), c.expectedSize == 0);
    }
}

// Parent n counts folders up from the target, Level n counts down below the drawer folder inside
// the cabinet, and Drawer names the drawer; cabinets are found in the fake map by lower-case name.
TEST_F(NamingEval, FolderParentAndLevel)
{
    const QString cab = tempPath(QStringLiteral("Cab"));
    const QString deep = tempPath(QStringLiteral("Cab/Clients/Client A/2024"));
    // Creates the folder tree that the adv cabinet's cases point into.
    tempPath(QStringLiteral("Cab/Advanced/Clients/Client B"));
    // The three cabinets share one path and differ only in their two numeric fields; the cases
    // show flat reading levels from the cabinet root with no drawer, and adv finding its drawer
    // through the fake's Advanced path.
    m.cabinets->cabinets.insert(QStringLiteral("cab"),
                                TNamingCabinet{QStringLiteral("Cab"), cab, 0, 0});
    m.cabinets->cabinets.insert(QStringLiteral("flat"),
                                TNamingCabinet{QStringLiteral("Flat"), cab, 0, 2});
    m.cabinets->cabinets.insert(QStringLiteral("adv"),
                                TNamingCabinet{QStringLiteral("Adv"), cab, 1, 0});
    const QString clientA = cab + QStringLiteral("/Clients/Client A");
    const QString clientB = cab + QStringLiteral("/Advanced/Clients/Client B");

    struct FolderCase {
        const char* expression;
        const char* cabinet;
        const char* drawer;
        QString target;
        const char* expected;
    };
    // Parent 1 of Cab/Clients/Client A is Client A and Parent 2 is Clients, and a trailing slash
    // adds no level; Level 1 of Cab/Clients/Client A/2024 under drawer Clients is Client A, and a
    // .LNK suffix on the drawer name is dropped.
    const FolderCase cases[] = {
        {"«FOLDER Parent 1»", "", "", clientA, "Client A"},
        {"«FOLDER Parent 2»", "", "", clientA, "Clients"},
        {"«FOLDER Parent 1»", "", "", clientA + u'/', "Client A"},
        {"«FOLDER Parent 2»", "", "", QStringLiteral("/a/b"), "a"},
        // No n-th folder, no value.
        {"«FOLDER Parent 3»-«USER»", "", "", QStringLiteral("/a/b"), "-alice"},
        {"«FOLDER Parent 9»-«USER»", "", "", QStringLiteral("/a/b"), "-alice"},
        // Every field empty gives no name.
        {"«FOLDER Parent 0» x", "", "", clientA, ""},
        // Short or odd arguments: no digit read beyond the end.
        {"«FOLDER Parent» x", "", "", clientA, ""},
        {"«FOLDER Parent » x", "", "", clientA, ""},
        {"«FOLDER Parent x» x", "", "", clientA, ""},
        {"«FOLDER Level» x", "cab", "Clients", deep, ""},
        {"«FOLDER Parent 1 [-UC]»", "", "", clientA, "CLIENT A"},
        {"«FOLDER Level 1»", "cab", "Clients", deep, "Client A"},
        {"«FOLDER Level 2»", "cab", "Clients", deep, "2024"},
        {"«FOLDER Level 3»-«USER»", "cab", "Clients", deep, "-alice"},
        {"«FOLDER Level 9»-«USER»", "cab", "Clients", deep, "-alice"},
        {"«FOLDER Level 1» x", "cab", "Clients", cab + QStringLiteral("/Clients"), ""},
        {"«FOLDER Level 1» x", "", "Clients", deep, ""},
        {"«FOLDER Level 1»", "flat", "", deep, "Clients"},
        {"«FOLDER Level 1»", "adv", "Clients", clientB, "Client B"},
        {"«FOLDER Drawer»", "cab", "Clients", deep, "Clients"},
        {"«FOLDER Drawer»", "cab", "Clients.LNK", deep, "Clients"},
        {"«FOLDER Drawer» x", "flat", "Clients", deep, ""},
        {"«FOLDER Drawer» x", "nosuch", "Clients", deep, ""},
        {"«FOLDER Other» x", "cab", "Clients", deep, ""},
    };
    for (const FolderCase& c : cases) {
        // Several cases share one expression, so the trace adds the cabinet and the target.
        SCOPED_TRACE(std::string(c.expression) + " " + c.cabinet + " " + c.target.toStdString());
        // These feed the next eval call through the fixture's members.
        cabName = QString::fromUtf8(c.cabinet);
        drawer = QString::fromUtf8(c.drawer);
        EXPECT_EQ(eval(QString::fromUtf8(c.expression), QStringLiteral("n"), 0, c.target),
                  QString::fromUtf8(c.expected));
    }

    const Case examples[] = {
        {"«FOLDER Drawer»", "", "DRAWER"},
        {"«FOLDER Level 2»", "", "LEVEL2"},
        {"«FOLDER Parent 1»", "", "PARENT1"},
        {"«FOLDER Parent»", "", "PARENT"},
    };
    // As examples, folder fields show upper-case placeholders, followed by the level or parent
    // number when one is given.
    for (const Case& c : examples)
        EXPECT_EQ(eval(QString::fromUtf8(c.expression), {}, 0, {}, true),
                  QString::fromUtf8(c.expected));
}

// With a target folder the rule appends IncrementID digits, taking one past the highest number
// already used for that base name, or the first unused number when IncrementFillGaps is set.
TEST_F(NamingEval, IncrementsVersioningAndGaps)
{
    const QString dir = tempPath(QStringLiteral("target"));
    writeFile(QStringLiteral("target/Document 01.pdf"), "x");
    writeFile(QStringLiteral("target/Doc 01.pdf"), "x");
    writeFile(QStringLiteral("target/Doc 03.pdf"), "x");

    TNaming rule(nullptr, m.model.get());
    // The default rule's data: for Document 01 the trailing 01 is cut, and because Document 01.pdf
    // exists the next number, 02, is appended.
    rule.Data() = TNaming::CreateDefault(nullptr)->Data();
    EXPECT_EQ(rule.EvaluateNaming(QStringLiteral("Document 01"), QStringLiteral(".pdf"), dir, dir,
                                  {}, {}, false),
              QStringLiteral("Document 02"));
    // Both example getters render the ORIGINAL placeholder with the first number.
    EXPECT_EQ(rule.GetExample(), QStringLiteral("ORIGINAL 01"));
    EXPECT_EQ(rule.LastExample(), QStringLiteral("ORIGINAL 01"));
    EXPECT_EQ(rule.LastValue(), QStringLiteral("Document 02"));
    // Only a trailing run of exactly IncrementID digits is cut.
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name» "), QStringLiteral("Report 2024"), 2, dir),
              QStringLiteral("Report 2024 01"));

    // No Plain files exist in dir, so three digits give 001, joined with no blank.
    EXPECT_EQ(eval(QStringLiteral("Plain"), QStringLiteral("n"), 3, dir),
              QStringLiteral("Plain001"));
    // Doc 01 and Doc 03 exist, so the next number is one past the highest, 04.
    EXPECT_EQ(eval(QStringLiteral("Doc "), QStringLiteral("n"), 2, dir), QStringLiteral("Doc 04"));
    // Ten digits at most: 10 and 12 both give ten.
    const struct {
        int increment;
        const char* expected;
    } widths[] = {{9, "Doc 000000004"}, {10, "Doc 0000000004"}, {12, "Doc 0000000004"}};
    for (const auto& w : widths)
        EXPECT_EQ(eval(QStringLiteral("Doc "), QStringLiteral("n"), w.increment, dir),
                  QString::fromUtf8(w.expected))
            << w.increment;
    // «INC 12» sets the width, capped at ten digits; no X files exist, so the number is 1.
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name» «INC 12»"), QStringLiteral("X"), 0, dir),
              QStringLiteral("X 0000000001"));
    // A global switch: from here on Doc 02, the missing number, is taken.
    IncrementFillGaps = true;
    EXPECT_EQ(eval(QStringLiteral("Doc "), QStringLiteral("n"), 2, dir), QStringLiteral("Doc 02"));

    // «INC n» sets the style, also with modifiers behind it.
    EXPECT_EQ(eval(QStringLiteral("«ORIGINAL Name» «INC 3 [-UC]»"), QStringLiteral("X"), 0, dir),
              QStringLiteral("X 001"));
    EXPECT_EQ(lastIncrement, 3);

    // Several numbers at once, and one.
    rule.Data().Name = QStringLiteral("Doc ");
    rule.Data().IncrementID = 2;
    // Reset so the list below counts on from the highest number again.
    IncrementFillGaps = false;
    // GetMultiIncrExpressions replaces the list's content, so this entry is gone afterward.
    QStringList list{QStringLiteral("old")};
    // The extension given without its dot still yields .pdf paths: three full paths with
    // consecutive numbers after Doc 03.
    rule.GetMultiIncrExpressions(list, 3, QStringLiteral("n"), QStringLiteral("pdf"), dir, {}, {});
    EXPECT_EQ(list,
              (QStringList{dir + QStringLiteral("/Doc 04.pdf"), dir + QStringLiteral("/Doc 05.pdf"),
                           dir + QStringLiteral("/Doc 06.pdf")}));
    // The rule keeps no expression list of its own afterwards and reports zero increment
    // expressions.
    EXPECT_TRUE(rule.ExpressionList().isEmpty());
    EXPECT_EQ(rule.NumIncrExpressions(), 0);
    // A count of one gives just the next number, here with the dotted extension.
    rule.GetMultiIncrExpressions(list, 1, QStringLiteral("n"), QStringLiteral(".pdf"), dir, {}, {});
    EXPECT_EQ(list, QStringList{dir + QStringLiteral("/Doc 04.pdf")});
}

// Each line of FoldersText is matched case-insensitively against whole folder names in the path,
// with * wildcards and backslash-separated paths; an empty line, blank text or empty folder
// matches.
TEST_F(NamingEval, ContextAndFoldersText)
{
    TNaming rule(nullptr, m.model.get());
    rule.Data().Name = QStringLiteral("«ORIGINAL Name»");
    struct ContextCase {
        const char* folders;
        const char* dir;
        bool expected;
    };
    const ContextCase cases[] = {
        {"Clients", "/w/Clients/Client A", true},
        {"Clients", "/w/ClientsOld/Client A", false},
        {"clients", "/w/Clients", true},
        {"Cli*", "/w/ClientsOld", true},
        {"*Old", "/w/ClientsOld/x", true},
        {"*Old", "/w/Oldies", false},
        {"*ent*", "/w/Clients", true},
        {"w\\Clients", "/w/Clients/x", true},
        {"Other\r\nClients\r\n", "/w/Clients", true},
        {"Other\r\n\r\nMore", "/w/x", true}, // an empty line matches every folder
        {"   ", "/w/x", true},
        {"Clients", "", true},
    };
    for (const ContextCase& c : cases) {
        SCOPED_TRACE(std::string(c.folders) + " in " + c.dir);
        rule.Data().FoldersText = QString::fromUtf8(c.folders);
        EXPECT_EQ(rule.IsInContext(ncFile, QString::fromUtf8(c.dir), false), c.expected);
    }
    rule.Data().FoldersText.clear();
    // ContextID ncFile rejects a folder context, while ncBoth accepts files and folders.
    rule.Data().ContextID = ncFile;
    EXPECT_FALSE(rule.IsInContext(ncFolder, {}, false));
    rule.Data().ContextID = ncBoth;
    EXPECT_TRUE(rule.IsInContext(ncFolder, {}, false));
    EXPECT_TRUE(rule.IsInContext(ncFile, {}, false));
    // A rule holding a ZONE field, written here in mixed case, is out of context unless the third
    // argument is true.
    rule.Data().Name = QStringLiteral("«Zone 1,2,3,4»");
    EXPECT_FALSE(rule.IsInContext(ncFile, {}, false));
    EXPECT_TRUE(rule.IsInContext(ncFile, {}, true));
}

// BuildDataString writes the name, increment style, example and context separated by pipes and
// quotes the texts; GetValuesFromDataString reads them back.
TEST_F(NamingEval, PipeFormRoundTrip)
{
    TNaming rule(nullptr, m.model.get());
    rule.Data() = TNaming::CreateDefault(nullptr)->Data();
    rule.Data().ContextID = ncBoth;
    EXPECT_EQ(rule.BuildDataString(),
              QStringLiteral("\"«ORIGINAL Name» \"|\"01, 02\"|\"Document 01\"|2"));

    // Names with pipes, quotes and double blanks, an empty example and an example with a tab must
    // all survive the round trip.
    const TRecNaming records[] = {
        {0, 0, 0, QStringLiteral("«ORIGINAL Name» "), 2, 2, QStringLiteral("Document 01"), {}},
        {0, 0, 0, QStringLiteral("a|\"b\"  c"), 1, 6, QString(), {}},
        {0, 0, 0, QStringLiteral("Plain"), 0, 0, QStringLiteral("x\ty"), {}},
    };
    for (const TRecNaming& r : records) {
        TNaming a(nullptr, m.model.get());
        a.Data() = r;
        TNaming b(nullptr, m.model.get());
        // A parse failure stops this case and prints the string that could not be read.
        ASSERT_TRUE(b.GetValuesFromDataString(a.BuildDataString()))
            << a.BuildDataString().toStdString();
        EXPECT_EQ(b.Data().Name, r.Name);
        EXPECT_EQ(b.Data().IncrementID, r.IncrementID);
        EXPECT_EQ(b.Data().Example, r.Example);
        EXPECT_EQ(b.Data().ContextID, r.ContextID);
    }

    TNaming c(nullptr, m.model.get());
    // Blanks separate values outside quotes; a non-number context reads as both.
    EXPECT_TRUE(c.GetValuesFromDataString(QStringLiteral("Name 01,\t02 Ex|x")));
    EXPECT_EQ(c.Data().Name, QStringLiteral("Name"));
    EXPECT_EQ(c.Data().IncrementID, 0);
    EXPECT_EQ(c.Data().ContextID, ncBoth);
    TNaming d(nullptr, m.model.get());
    // With only two fields the parse reports failure, yet the name and the three-digit style from
    // 001, 002 are still taken.
    EXPECT_FALSE(d.GetValuesFromDataString(QStringLiteral("\"Only name\"|\"001, 002\"")));
    EXPECT_EQ(d.Data().Name, QStringLiteral("Only name"));
    EXPECT_EQ(d.Data().IncrementID, 3);
    // IncrementStyleText gives None for this id.
    EXPECT_EQ(IncrementStyleText(7), QStringLiteral("None"));
}

} // namespace
} // namespace qs
