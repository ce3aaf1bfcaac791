/*
 * Classifies files as PDF, TIFF, JPEG, image or text by upper-cased extension. The PDF, TIFF and
 * JPEG tests look at the file's first bytes only when the name has no extension, and compare them
 * as upper-case hex against fixed signatures.
 */
#include "frame/AppCoreFileKinds.h"

#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <initializer_list>

namespace qs {

namespace {

QString upperExt(const QString& fileName)
{
    // Upper-casing lets ".pdf" and ".Pdf" match the upper-case literals.
    return ExtractFileExt(fileName).toUpper();
}

bool isOneOf(const QString& ext, std::initializer_list<const char*> exts)
{
    // The whole extension, dot included, must equal one entry.
    for (const char* e : exts) {
        if (ext == QLatin1String(e))
            return true;
    }
    return false;
}

// Up to the first 8 bytes as upper-case hex; "" when unreadable.
QString headerHex(const QString& fileName)
{
    return ReadFileHeaderHex(fileName, 8);
}

} // namespace

bool IsPdfFile(const QString& AFileName)
{
    const QString ext = upperExt(AFileName);
    // Any extension decides alone: "scan.dat" is not a PDF whatever its content.
    if (!ext.isEmpty())
        return ext == u".PDF";
    return headerHex(AFileName).startsWith(QStringLiteral("25504446"));
}

bool IsTiffFile(const QString& AFileName)
{
    const QString ext = upperExt(AFileName);
    if (!ext.isEmpty())
        return isOneOf(ext, {".TIF", ".TIFF"});
    const QString hex = headerHex(AFileName);
    return hex.startsWith(QStringLiteral("49492A00")) || hex.startsWith(QStringLiteral("492049"));
}

bool IsJpegFile(const QString& AFileName)
{
    const QString ext = upperExt(AFileName);
    if (!ext.isEmpty())
        return isOneOf(ext, {".JPG", ".JPEG"});
    return headerHex(AFileName).startsWith(QStringLiteral("FFD8FF"));
}

bool IsImageFileExt(const QString& AFileName)
{
    return isOneOf(upperExt(AFileName), {".TIF", ".TIFF", ".JPG", ".JPEG", ".GIF", ".PNG", ".BMP"});
}

bool IsTextFileExt(const QString& AFileName)
{
    return upperExt(AFileName) == u".TXT";
}

} // namespace qs
