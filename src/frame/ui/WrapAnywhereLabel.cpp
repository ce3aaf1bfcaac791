/*
 * A plain-text label that wraps at word boundaries, or anywhere inside a word too long for the
 * line, and shows at most m_maxLines lines. shownLines does the wrapping for both sizing and
 * painting, so heightForWidth and paintEvent always agree. The last allowed line takes the rest of
 * the text, elided, and the full text then becomes the tooltip.
 */
#include "frame/ui/WrapAnywhereLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace qs {

namespace {

// The width a label asks for before its layout gives it the room there is:
// a few words, so that long texts wrap in the room of their neighbours.
constexpr int kPreferredChars = 20;

} // namespace

WrapAnywhereLabel::WrapAnywhereLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void WrapAnywhereLabel::setMaxLines(int ALines)
{
    // A count below one is taken as one; updateGeometry makes the layout ask heightForWidth again.
    m_maxLines = std::max(ALines, 1);
    updateGeometry();
    update();
}

QStringList WrapAnywhereLabel::shownLines(int AWidth, bool* ACut) const
{
    if (ACut)
        *ACut = false;
    const QString all = text();
    QStringList lines;
    if (all.isEmpty())
        return lines;
    // A width below 1 is treated as 1, so setLineWidth never gets zero or a negative width.
    const int width = std::max(AWidth, 1);
    QTextLayout layout(all, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The line that would be number m_maxLines ends the wrapping. With 2 lines, the first is
        // wrapped normally and the second holds all remaining text, with whitespace simplified,
        // then elided.
        if (lines.size() + 1 == m_maxLines) {
            // The last line takes the rest, cut with a mark when it does not fit.
            const QString rest = all.mid(line.textStart()).simplified();
            lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
            if (ACut)
                *ACut = lines.back() != rest;
            break;
        }
        QString shown = all.mid(line.textStart(), line.textLength());
        // Drops the trailing spaces that word wrapping leaves at a line end.
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        lines << shown;
    }
    layout.endLayout();
    return lines;
}

QSize WrapAnywhereLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int natural = fontMetrics().horizontalAdvance(text());
    // At an average character width of 7 pixels, the hint is at most 140 plus margins; a shorter
    // text asks only for its own width.
    const int width = std::min(natural, fontMetrics().averageCharWidth() * kPreferredChars) +
                      m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize WrapAnywhereLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    const int width = fontMetrics().averageCharWidth() * 4 + m.left() + m.right();
    return {width, fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

int WrapAnywhereLabel::heightForWidth(int AWidth) const
{
    const QMargins m = contentsMargins();
    const qsizetype lines = shownLines(AWidth - m.left() - m.right()).size();
    // An empty text still takes one line of height.
    return static_cast<int>(std::max<qsizetype>(lines, 1)) * fontMetrics().lineSpacing() + m.top() +
           m.bottom();
}

void WrapAnywhereLabel::paintEvent(QPaintEvent*)
{
    const QRect room = contentsRect();
    bool cut = false;
    const QStringList lines = shownLines(room.width(), &cut);
    // Whatever the lines leave out is one hover away.
    const QString tip = cut ? text() : QString();
    // Set only when it changes, since this runs on every paint.
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics fm = fontMetrics();
    // Lines are drawn from their baselines, one lineSpacing apart.
    int y = room.top() + fm.ascent();
    for (const QString& line : lines) {
        painter.drawText(room.left(), y, line);
        y += fm.lineSpacing();
    }
}

} // namespace qs
