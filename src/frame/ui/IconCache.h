#pragma once

#include <QString>

namespace qs {

// Index in GetSystemImageList() of the icon for a file extension (with or
// without the leading "."; ".folder" asks for the folder icon). -1 for a
// blank extension. Extensions compare without case; each is resolved once.
int GetExtIconIndex(const QString& AExt);

// Index of the small icon for a path: the folder icon for an existing
// folder, else the icon of its extension (the file need not exist); -1 for a
// path without extension.
int GetSmallIconIndex(const QString& APath);

// Forgets every cached index (shut-down, and between tests).
void ClearExtIconCache();

} // namespace qs
