/*
 * Keeps every image in its own transparent ARGB32 cell of the list's size and hands back copies of
 * those cells. The disabled look is never stored: disabledImage, icon and draw each compute it
 * from the stored cell with GreyedImage when they are called.
 */
#include "frame/ImageList.h"

#include <QPainter>
#include <QPixmap>

namespace qs {

ImageList::ImageList(int width, int height) : m_width(width), m_height(height) {}

void ImageList::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    m_images.clear();
}

int ImageList::add(const QImage& image)
{
    QImage cell(m_width, m_height, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter p(&cell);
        // Source mode copies the image's pixels, alpha included, instead of blending them over the
        // transparent fill, so half-transparent pixels keep their exact alpha.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image.convertToFormat(QImage::Format_ARGB32));
    }
    m_images.append(cell);
    // The new cell is always last, so the first add returns 0 and the third returns 2.
    return int(m_images.size()) - 1;
}

QImage ImageList::image(int index) const
{
    return index >= 0 && index < m_images.size() ? m_images[index] : QImage();
}

QImage ImageList::disabledImage(int index) const
{
    const QImage img = image(index);
    return img.isNull() ? img : GreyedImage(img);
}

QIcon ImageList::icon(int index) const
{
    const QImage img = image(index);
    if (img.isNull())
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(GreyedImage(img)), QIcon::Disabled);
    return icon;
}

void ImageList::draw(QPainter& painter, int x, int y, int index, bool enabled) const
{
    const QImage img = enabled ? image(index) : disabledImage(index);
    if (!img.isNull())
        painter.drawImage(x, y, img);
}

QImage GreyedImage(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb px = line[x];
            // Integer division: red 100, green 50 and blue 30 give 180 / 3 = 60.
            const int v = (qBlue(px) + qGreen(px) + qRed(px)) / 3;
            line[x] = qRgba(v, v, v, qAlpha(px));
        }
    }
    return grey;
}

} // namespace qs
