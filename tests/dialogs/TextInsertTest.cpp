// The one insertion rule of the name and expression boxes.
#include "dialogs/TextInsert.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(TextInsert, BlanksAroundThePieceAndTheCaretBehindIt)
{
    struct Case {
        QString text;
        int caret, sel;
        bool skipToken;
        QString result;
        int caretAfter;
    };
    const QList<Case> cases = {
        {"xy", 1, 0, false, "x Ay", 3}, // one character follows: no blank after
        {"xyz", 1, 0, false, "x A yz", 4},
        {"", 0, 0, false, "A", 1},
        {"x ", 2, 0, false, "x A", 3},
        {"x yz", 2, 0, false, "x A yz", 4},
        {"xyz", 0, 0, false, " A xyz",
         3}, // at the start the first character stands before the caret
        {"xyz", 3, 0, false, "xyz A", 5},
        {"x  z", 1, 2, false, "xAz", 2}, // a selection is replaced by the piece alone
        // Inside a token the caret first moves behind its closing ».
        {"a «DATE yyyy» b", 5, 0, true, "a «DATE yyyy» A b", 15},
        {"«FOLDER Drawer»", 3, 0, true, "«FOLDER Drawer» A", 17},
        {"«x» «y»", 4, 0, true, "«x» A «y»", 6}, // before the next token: no move
        {"a «DATE yyyy» b", 5, 0, false, "a «DA A TE yyyy» b", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " @" + std::to_string(c.caret));
        const TTextInsert r =
            InsertIntoText(c.text, c.caret, c.sel, QStringLiteral("A"), c.skipToken);
        EXPECT_EQ(r.Text, c.result);
        EXPECT_EQ(r.Caret, c.caretAfter);
    }
    const TTextInsert t =
        InsertTokenIntoText(QStringLiteral("x «FOLDER Drawer»"), 6, QStringLiteral("DATE yyyy"));
    EXPECT_EQ(t.Text, QStringLiteral("x «FOLDER Drawer» «DATE yyyy»"));
    EXPECT_EQ(t.Caret, int(t.Text.size()));
}

} // namespace
} // namespace qs
