#pragma once

#include <QDir>
#include <QString>

// Shared by the files of the conversion jobs (ConvertJobs*.cpp) only.
namespace qs::convertjobs_detail {

inline bool hasLineBreak(const QString& AText)
{
    return AText.contains(u'\r') || AText.contains(u'\n');
}

// A queue line is "<path>" or "<path>|<options file>", read trimmed, with no
// escape: a path holding "|" or starting or ending with a blank would come
// back as another path (or as none), so such a file never enters a queue.
inline bool queueLineCannotHold(const QString& APath)
{
    return APath.contains(u'|') || APath.trimmed() != APath;
}

// The folder fallbacks that sit at a drive's root elsewhere live in the home folder.
inline QString homeFolder(const QString& AName)
{
    return QDir::homePath() + u'/' + AName;
}

} // namespace qs::convertjobs_detail
