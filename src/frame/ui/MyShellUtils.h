#pragma once

#include "frame/ImageList.h"

#include <QHash>
#include <QList>
#include <QString>

namespace qs {

enum class IconSize { Small, Large };

// The program's stand-in for the shell's icon list: one icon per kind of file,
// found by extension (MIME type, then the icon theme, then a built-in icon).
// Index 0 is a blank placeholder, so every real icon has an index of 1 or more.
class TJamSystemImageListEx : public ImageList {
public:
    explicit TJamSystemImageListEx(IconSize AILSize = IconSize::Small);

    IconSize imageSize() const { return FILSize; }
    // Re-renders every icon at the new size; indexes stay valid.
    void SetImageSize(IconSize AILSize);
    // Index of the icon for AFileName's extension; the file need not exist.
    int GetImageIndexFromPath(const QString& AFileName);
    int folderIconIndex();

private:
    struct Source {
        QString mimeName; // empty for the placeholder
        bool folder = false;
    };
    int indexFor(const Source& source);
    QImage render(const Source& source) const;

    IconSize FILSize;
    QList<Source> m_sources;     // by index
    QHash<QString, int> m_byKey; // MIME type name (or the folder key) -> index
};

// The process-wide list, created on first use.
TJamSystemImageListEx& GetSystemImageList();
// Frees the list (shut-down, and between tests).
void ReleaseSystemImageList();

} // namespace qs
