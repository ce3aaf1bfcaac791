#pragma once

#include "data/cabinets/TemplatesTree.h"

namespace qs {

// The portal's folder-template command reads the suite's template layout
// through the data model's tree code.
using FolderTemplateNode = TTemplateNode;
using FolderTemplateNodes = TTemplateNodes;

// One name per line, its depth the number of leading tabs; siblings sorted
// by name without regard to case (see TextToTemplateTree).
inline FolderTemplateNodes ParseFolderTemplate(const QString& AText)
{
    return TextToTemplateTree(AText);
}

} // namespace qs
