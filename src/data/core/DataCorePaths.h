#pragma once

#include "frame/MyUtilsPaths.h"

#include <QString>

// Shared by the data core's source files only.
namespace qs::datacore {

inline QString joinPath(const QString& AFolder, const QString& AName)
{
    return ExcludePathDelimiter(AFolder) + u'/' + AName;
}

} // namespace qs::datacore
