#pragma once

#include <QString>

// File kinds by extension (compared without case) and, for a name without
// extension, by the file's first bytes. A missing or unreadable file is of
// no kind.
namespace qs {

bool IsPdfFile(const QString& AFileName);  // ".PDF", else starts with "%PDF"
bool IsTiffFile(const QString& AFileName); // ".TIF"/".TIFF", else "II*\0" or "I I"
bool IsJpegFile(const QString& AFileName); // ".JPG"/".JPEG", else FF D8 FF
// ".TIF", ".TIFF", ".JPG", ".JPEG", ".GIF", ".PNG" or ".BMP"; no content test.
bool IsImageFileExt(const QString& AFileName);
bool IsTextFileExt(const QString& AFileName); // ".TXT"

} // namespace qs
