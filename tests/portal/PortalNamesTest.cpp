/*
 * Tests ShownName and GuestsToText on names that could act on the text around them or hide
 * themselves. Each case compares the shown form, then checks every shown code point against
 * actsOrHides, so the expected strings and the character rule must agree. C0 controls and DEL
 * become Control Pictures, other such characters become <U+XXXX> marks, and joiners, other scripts
 * and emoji pass through. Long names are cut to kMaxShownName with an ellipsis, never inside a
 * mark or a surrogate pair.
 */
#include "portal/PortalNames.h"
#include "portal/PortalText.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// What may not stand in a shown name: anything that acts on the text
// around it or hides itself.
bool actsOrHides(char32_t c)
{
    // ZWNJ and ZWJ are Other_Format, yet the joiner case keeps them inside words and emoji
    // sequences, so they count as harmless here.
    if (c == 0x200C || c == 0x200D)
        return false;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

TEST(PortalNames, ControlsAndBidiMarksShowAsVisibleMarks)
{
    const struct {
        const char* what;
        QString name;
        QString shown;
    } cases[] = {
        {"plain", QStringLiteral("Tax return 2023.txt"), QStringLiteral("Tax return 2023.txt")},
        {"right-to-left override", QStringLiteral("invoice\u202Etxt.exe"),
         QStringLiteral("invoice<U+202E>txt.exe")},
        {"isolates and marks",
         QStringLiteral("a\u2067b\u2069c\u200Fd\u061Ce\u202Af\u202Cg\u2066h\u2068i"),
         QStringLiteral(
             "a<U+2067>b<U+2069>c<U+200F>d<U+061C>e<U+202A>f<U+202C>g<U+2066>h<U+2068>i")},
        {"C0 controls as their pictures", QStringLiteral("a\nb\rc\td") + QChar(0) + u'\x1B',
         QStringLiteral("a\u240Ab\u240Dc\u2409d\u2400\u241B")},
        {"DEL and a C1 control",
         QStringLiteral("a\x7F"
                        "b\u0085c"),
         QStringLiteral("a\u2421b<U+0085>c")},
        {"separators, zero width space, byte order mark",
         QStringLiteral("a\u2028b\u2029c\u200Bd\uFEFFe"),
         QStringLiteral("a<U+2028>b<U+2029>c<U+200B>d<U+FEFF>e")},
        {"a tag character and a lone surrogate",
         QStringLiteral("a") + QString::fromUcs4(U"\U000E0041") + QChar(0xD800) + u'b',
         QStringLiteral("a<U+E0041><U+D800>b")},
        {"joiners, other scripts and emoji stay",
         QStringLiteral(
             "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u05E9\u05DC\u05D5\u05DD ") +
             QString::fromUcs4(U"\U0001F468\u200D\U0001F469"),
         QStringLiteral(
             "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u05E9\u05DC\u05D5\u05DD ") +
             QString::fromUcs4(U"\U0001F468\u200D\U0001F469")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = ShownName(c.name);
        EXPECT_EQ(shown, c.shown);
        // toUcs4 joins valid surrogate pairs, so an emoji is judged as one code point; an unpaired
        // surrogate left in the output would show up as Other_Surrogate.
        for (const char32_t u : shown.toUcs4())
            EXPECT_FALSE(actsOrHides(u)) << std::hex << uint(u);
    }
    // Lines of names stay one line a name.
    TRecGuest g;
    // CR LF become two pictures and the e-mail's override becomes a mark, so the guest keeps a
    // single line in the text.
    g.Name = QStringLiteral("Gus\r\nEvil");
    g.Email = QStringLiteral("gus@x.org\u202E");
    EXPECT_EQ(GuestsToText({g}), QStringLiteral("<Gus\u240D\u240AEvil>  gus@x.org<U+202E>"));
}

TEST(PortalNames, LongNamesAreCutAndNoMarkIsSplit)
{
    const QString ellipsis(QChar(0x2026));
    const QString atBound(kMaxShownName, u'n');
    EXPECT_EQ(ShownName(atBound), atBound);
    const QString huge = QString(2'000'000, u'x');
    // The cut keeps kMaxShownName - 1 characters and adds the one-character ellipsis, so the
    // result is exactly kMaxShownName long.
    EXPECT_EQ(ShownName(huge), QString(kMaxShownName - 1, u'x') + ellipsis);
    // Marks make the text longer; the cut comes before a mark, never inside one.
    const QString marked = ShownName(QString(kMaxShownName, QChar(0x202E)));
    EXPECT_LE(marked.size(), kMaxShownName);
    EXPECT_TRUE(marked.endsWith(QStringLiteral("<U+202E>") + ellipsis));
    // A pair that would be split at the end goes whole to the cut.
    const QString pairs =
        ShownName(QString(kMaxShownName - 2, u'a') + QString::fromUcs4(U"\U0001F600\U0001F600"));
    // The two emoji are four UTF-16 units after kMaxShownName - 2 letters. Keeping the first would
    // leave no room for the ellipsis, and half of it may not stay, so both go.
    EXPECT_EQ(pairs, QString(kMaxShownName - 2, u'a') + ellipsis);
}

} // namespace
} // namespace qs
