#pragma once

#include <QList>
#include <QString>

namespace qs {

// Helpers of ServiceWords (PortalText.h): how web services write text they
// quote back, undone, and a search that stays linear however the texts look.

// The code points Unicode asks to draw as nothing when they cannot be drawn
// (zero widths, joiners, variation selectors, fillers, tags ...).
bool IsDefaultIgnorable(char32_t c);

// One level of the escapes a service may write text in, undone in one pass:
// percent-encoding (of UTF-8 bytes, or of Latin-1 bytes where they are no
// UTF-8), HTML character references (named, decimal and hex) and JSON
// string escapes; with APlusIsBlank also a form's "+" for a blank. What is
// no complete escape stays as it is.
QString UndoTextEscapes(QStringView AText, bool APlusIsBlank);

// Finds one text in others in time linear in both.
class TextMatcher {
public:
    explicit TextMatcher(const QString& ANeedle);
    const QString& needle() const { return m_needle; }
    bool foundIn(QStringView AText) const;

private:
    QString m_needle;
    QList<qsizetype> m_fallback; // longest proper border of each prefix
};

} // namespace qs
