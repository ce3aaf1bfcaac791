/*
 * Holds the process-wide display globals: screen DPI, font family and four colours.
 * InitAppCoreGlobals fills them from the primary screen, the installed fonts and the palette.
 * ResetAppCoreGlobals puts back the defaults and is handed to QS_REGISTER_CACHE_RESET. ScaleByDpi,
 * ResizeBitmap and ScaleImageList read ScreenPixelsPerInch, so they follow whichever of those two
 * ran last. DPI changes can be reported through a replaceable trace sink.
 */
#include "frame/AppCore.h"

#include "frame/ImageList.h"
#include "platform/CacheReset.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace qs {

namespace {

const QString kDefaultFontName = QStringLiteral("Segoe UI");

// The usual system colours, until a palette is there to ask.
const QColor kButtonShadow(160, 160, 160);
const QColor kWindowText(0, 0, 0);
const QColor kButtonFace(240, 240, 240);
const QColor kWindow(255, 255, 255);

// A function-local static that is built on first use; it stays empty until setDpiChangeTrace
// stores a sink.
TraceSink& dpiTrace()
{
    static TraceSink sink;
    return sink;
}

// Ceiling division for positive operands, e.g. ceilDiv(7, 2) = 4.
qint64 ceilDiv(qint64 num, qint64 den)
{
    return (num + den - 1) / den;
}

// Without a QGuiApplication the palette cannot be asked, so fixed usual values are used; otherwise
// the Active colour group is read.
void takeSystemColours()
{
    if (!qGuiApp) {
        SuiteFrameColor = kButtonShadow;
        SuiteHeadingColor = kWindowText;
        SuiteFaceColor = kButtonFace;
        SuiteWindowColor = kWindow;
        return;
    }
    const QPalette pal = QGuiApplication::palette();
    SuiteFrameColor = pal.color(QPalette::Active, QPalette::Dark);
    SuiteHeadingColor = pal.color(QPalette::Active, QPalette::WindowText);
    SuiteFaceColor = pal.color(QPalette::Active, QPalette::Button);
    SuiteWindowColor = pal.color(QPalette::Active, QPalette::Base);
}

QS_REGISTER_CACHE_RESET(&ResetAppCoreGlobals);

} // namespace

int ScreenPixelsPerInch = 96;
QString SuiteFontName = QStringLiteral("Segoe UI");
QColor SuiteFrameColor = kButtonShadow;
QColor SuiteHeadingColor = kWindowText;
QColor SuiteFaceColor = kButtonFace;
QColor SuiteWindowColor = kWindow;

// A family that is not installed is replaced by the family that font matching actually picks for
// it. An empty name, or a call with no QGuiApplication, returns the argument unchanged.
QString installedFontFamily(const QString& family)
{
    if (!qGuiApp || family.isEmpty() || QFontDatabase::hasFamily(family))
        return family;
    return QFontInfo(QFont(family)).family();
}

void InitAppCoreGlobals(const QString& fontNameFromCustomSettings)
{
    // When there is no application or no primary screen, ScreenPixelsPerInch keeps its previous
    // value.
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            ScreenPixelsPerInch = qRound(screen->logicalDotsPerInchY());
    }
    const QString custom = fontNameFromCustomSettings.trimmed();
    SuiteFontName = installedFontFamily(custom.isEmpty() ? kDefaultFontName : custom);
    takeSystemColours();
}

void ResetAppCoreGlobals()
{
    ScreenPixelsPerInch = 96;
    SuiteFontName = kDefaultFontName;
    takeSystemColours();
}

void setDpiChangeTrace(TraceSink sink)
{
    dpiTrace() = std::move(sink);
}

void traceDpiChange(int dpi)
{
    if (dpiTrace())
        dpiTrace()(QStringLiteral("DpiChanged: %1").arg(dpi));
}

// Rounds num/den to the nearest integer, with ties going to the even integer; den must be
// positive. Examples: (5,2) gives q=2, r=1, a tie with even q, so 2. (7,2) gives 4. (-5,2) floors
// to q=-3, r=1, a tie with odd q, so -2.
int roundHalfEven(qint64 num, qint64 den)
{
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) { // floor division
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return int(q);
}

// Computes value times screen DPI over design DPI, using half-even rounding on exact 64-bit
// products.
int ScaleByDpi(int value)
{
    return roundHalfEven(qint64(value) * ScreenPixelsPerInch, DesignPixelsPerInch);
}

// The longer side becomes size and the shorter side is scaled with a ceiling. Example: 100×50 at
// size 16 gives newH = ceil(800/100) = 8 and newW = 16. With square set, y = roundHalfEven(8, 2) =
// 4, so the image is drawn at (0,4,16,8) in a 16×16 transparent canvas.
void ResizeBitmap(QImage& bitmap, int size, bool square)
{
    if (size < 1 || bitmap.isNull())
        return;
    const qint64 w = bitmap.width();
    const qint64 h = bitmap.height();
    // Integer ceilings: the floating-point form can land one pixel too far.
    int newW = size;
    int newH = size;
    if (w < h)
        newW = int(ceilDiv(w * size, h));
    else
        newH = int(ceilDiv(h * size, w));

    int x = 0;
    int y = 0;
    if (square) {
        if (newW < size)
            x = roundHalfEven(size - newW, 2);
        else
            y = roundHalfEven(size - newH, 2);
    }

    QImage::Format format = bitmap.format();
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
        format == QImage::Format_Indexed8 || format == QImage::Format_Invalid)
        format = QImage::Format_ARGB32_Premultiplied; // QPainter cannot draw on these

    QImage result(square ? QSize(size, size) : QSize(newW, newH), format);
    result.fill(Qt::transparent);
    {
        QPainter p(&result);
        // Source mode copies the scaled pixels, alpha included, instead of blending them over the
        // transparent fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(x, y, newW, newH), bitmap);
    }
    bitmap = std::move(result);
}

void ResizeBitmap(QPixmap& bitmap, int size, bool square)
{
    if (size < 1 || bitmap.isNull())
        return;
    QImage image = bitmap.toImage();
    ResizeBitmap(image, size, square);
    bitmap = QPixmap::fromImage(std::move(image));
}

void ScaleImageList(ImageList& list)
{
    // Lists are left alone at the design DPI and at 120 DPI or less.
    if (ScreenPixelsPerInch == DesignPixelsPerInch || ScreenPixelsPerInch <= 120)
        return;
    // The new size is eight tenths of the DPI-scaled height; e.g. a scaled height of 24 gives
    // 192/10, which rounds to 19.
    const int size = roundHalfEven(qint64(ScaleByDpi(list.height())) * 8, 10);
    const QList<QImage> images = list.images();
    list.clear();
    list.setSize(size, size);
    // Each image is kept in proportion (square is false), so its width may differ from size.
    for (QImage image : images) {
        ResizeBitmap(image, size, false);
        list.add(image);
    }
}

} // namespace qs
