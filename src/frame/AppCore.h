#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QImage;
class QPixmap;

namespace qs {

class ImageList;

// Modal results as the suite's programs number them.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrYes = 6,
    mrNo = 7,
    mrNoToAll = 13,
    mrYesToAll = 14,
};

// Values every window reads; set once at start by InitAppCoreGlobals.
extern int ScreenPixelsPerInch;
// All windows are laid out at this DPI.
inline constexpr int DesignPixelsPerInch = 96;
extern QString SuiteFontName;
extern QColor SuiteFrameColor;
extern QColor SuiteHeadingColor;
extern QColor SuiteFaceColor;
extern QColor SuiteWindowColor;

// Reads the screen and the system colours. The font name comes from the
// suite's custom settings (empty keeps "Segoe UI"); a family that is not
// installed is replaced by the one the font system would really use.
void InitAppCoreGlobals(const QString& fontNameFromCustomSettings = {});
// Back to the values before InitAppCoreGlobals (tests change them).
void ResetAppCoreGlobals();
// family when installed, else the family that font matching picks for it.
QString installedFontFamily(const QString& family);

// Where the main window reports a DPI change; the debug trace connects here.
using TraceSink = std::function<void(const QString&)>;
void setDpiChangeTrace(TraceSink sink);
void traceDpiChange(int dpi);

// num / den (den > 0) rounded to the nearest integer, halves to the even one.
int roundHalfEven(qint64 num, qint64 den);

// value scaled from the design DPI to the screen's, halves to even. Qt already
// applies the device-pixel ratio, and ScreenPixelsPerInch is the logical DPI,
// so nothing is scaled twice.
int ScaleByDpi(int value);

// Resizes bitmap in place so that its longer side is size, keeping the
// proportions. With square the result is size x size with the image centred
// along its shorter side. Nothing happens for size < 1 or an empty image.
void ResizeBitmap(QImage& bitmap, int size, bool square);
void ResizeBitmap(QPixmap& bitmap, int size, bool square);

// Rebuilds list for a high-DPI screen (above 120 DPI): images become square
// cells of 80% of the scaled height.
void ScaleImageList(ImageList& list);

} // namespace qs
