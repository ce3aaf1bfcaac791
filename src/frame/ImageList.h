#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

class QPainter;

namespace qs {

// A list of equally sized images addressed by index, like the platform's
// image lists. Disabled images are always drawn as grey copies of the same
// shape (GreyedImage), never by the style's own disabled effect.
class ImageList {
public:
    explicit ImageList(int width = 16, int height = 16);
    virtual ~ImageList() = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Changing the size removes every image, as with the platform's lists.
    void setSize(int width, int height);
    int count() const { return int(m_images.size()); }
    void clear() { m_images.clear(); }

    // Adds image as one cell (top-left aligned, cut to the cell) and returns its index.
    int add(const QImage& image);
    // The cell at index; a null image for an index out of range.
    QImage image(int index) const;
    QList<QImage> images() const { return m_images; }
    QImage disabledImage(int index) const;
    // Normal and disabled pixmaps for widgets that take icons.
    QIcon icon(int index) const;
    void draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

private:
    int m_width;
    int m_height;
    QList<QImage> m_images; // Format_ARGB32, so grey copies keep exact alpha
};

// Every pixel's red, green and blue become (blue + green + red) div 3; the
// alpha channel, and with it the image's shape, stays as it was.
QImage GreyedImage(const QImage& image);

} // namespace qs
