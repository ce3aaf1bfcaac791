#pragma once

#include <QLabel>
#include <QStringList>

namespace qs {

// A label for plain text that another party wrote: its lines break between
// words where they can and anywhere in a word longer than the line, so no
// word widens the window or runs off its edge; past its most lines the last
// line ends in "…", and the tooltip holds the whole text. text() is the
// whole text.
class WrapAnywhereLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapAnywhereLabel(QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    void setMaxLines(int ALines);
    // The lines drawn in AWidth pixels; ACut tells whether the last one
    // leaves some of the text out.
    QStringList shownLines(int AWidth, bool* ACut = nullptr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int AWidth) const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    int m_maxLines = 4;
};

} // namespace qs
