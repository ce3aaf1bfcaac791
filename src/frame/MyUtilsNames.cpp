/*
 * Builds names for new files and folders: the cached temp folder, timestamped names, names made
 * unique by a "_n" suffix, and numbered names that take the next free number among a folder's
 * entries. GetNextNumberedName splits a path into folder, base and extension and hands them to
 * GetNextFreeNumbers, which lists the matching entries, collects their numbers and picks the next
 * ones. The temp folder is kept in one global that is registered for cache reset. A dangling link
 * counts as an existing entry throughout.
 */
#include "frame/MyUtilsFiles.h"

#include "frame/MyUtilsPaths.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/SystemFolders.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace qs {

namespace {

// Empty means not found yet, or no folder could be had, so each call looks again until one is
// found.
QString g_tempFolder;

void clearTempFolder()
{
    g_tempFolder.clear();
}
QS_REGISTER_CACHE_RESET(&clearTempFolder);

bool entryExists(const QString& path)
{
    const QFileInfo fi(path);
    // A dangling link is still in the way of a new name, hence isSymLink beside exists.
    return fi.exists() || fi.isSymLink();
}

// A plain decimal number of at most 18 digits, else 0.
qint64 parseNumber(const QString& text)
{
    // Nineteen digits could pass the qint64 range, so longer text counts as no number.
    if (text.isEmpty() || text.size() > 18)
        return 0;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return 0;
    return text.toLongLong();
}

} // namespace

QString GetTempFolder(const QString& ASubFolder)
{
    if (g_tempFolder.isEmpty()) {
        const QString temp = sysfolders::temp();
        if (FolderExists(temp)) {
            g_tempFolder = temp;
        } else {
            // Used only when the system temp folder is missing, and kept only when
            // ensurePrivateFolder reports success.
            const QString fallback = sysfolders::systemDrive() + QStringLiteral("/Temp");
            if (sysfolders::ensurePrivateFolder(fallback))
                g_tempFolder = fallback;
        }
    }
    if (g_tempFolder.isEmpty())
        return {};
    QString path = g_tempFolder;
    if (!ASubFolder.isEmpty())
        path = IncludePathDelimiter(path) + ASubFolder;
    path = ExcludePathDelimiter(path);
    QDir().mkpath(path);
    return path;
}

QString GetTimestampFileName(const QString& AFolder, const QString& AExt)
{
    const QString ext = AExt.startsWith(u'.') ? AExt : u'.' + AExt;
    const QDateTime now = clock().now();
    const QDate d = now.date();
    const QTime t = now.time();
    // Year, month, day, then day and month again, hour, minutes, seconds,
    // milliseconds: the 19-digit stamp the suite has always used.
    const QString stamp =
        QString::asprintf("%02d%02d%02d%02d%02d%02d%02d%02d%03d", d.year() % 100, d.month(),
                          d.day(), d.day(), d.month(), t.hour(), t.minute(), t.second(), t.msec());
    return GetUniqueFileName(IncludePathDelimiter(AFolder) + stamp + ext);
}

QString GetUniqueFolderName(const QString& AFolder)
{
    // A one-character folder such as "/" keeps its delimiter.
    const QString folder = AFolder.size() > 1 ? ExcludePathDelimiter(AFolder) : AFolder;
    // Any entry of that name is in the way, not only a folder.
    if (!entryExists(folder))
        return folder;
    // Numbering starts at 1: with "Out" and "Out_1" taken, "Out_2" is returned.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2").arg(folder).arg(n);
        if (!entryExists(candidate))
            return candidate;
    }
}

QString GetUniqueFileName(const QString& AFileName, const QString& AExceptPath)
{
    const auto isExcepted = [&](const QString& p) {
        // The excepted path counts as free even when it exists, so an entry may keep its own name.
        return !AExceptPath.isEmpty() && SamePath(p, AExceptPath);
    };
    if (!entryExists(AFileName) || isExcepted(AFileName))
        return AFileName;
    const QString base = RemoveFileExtension(AFileName);
    const QString ext = AFileName.mid(base.size());
    // Numbering starts at 2: with "a.txt" taken the result is "a_2.txt", then "a_3.txt".
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(ext);
        if (!entryExists(candidate) || isExcepted(candidate))
            return candidate;
    }
}

int FindTrailingDigits(const QString& AText)
{
    // Returns the index of the first trailing digit: "img012" gives 3, "img" gives 3 (its size),
    // and an all-digit or empty text gives -1.
    for (qsizetype i = AText.size() - 1; i >= 0; --i) {
        if (AText[i] < u'0' || AText[i] > u'9')
            return static_cast<int>(i + 1);
    }
    return -1;
}

QString RemoveNumberSuffix(const QString& AText, int ADigits)
{
    if (ADigits <= 0)
        return AText;
    const int last = FindTrailingDigits(AText);
    // Strips only exactly ADigits trailing digits: ("img012", 3) gives "img", ("img12", 3) is
    // unchanged, and so is an all-digit text.
    if (last < 0 || AText.size() - last != ADigits)
        return AText;
    return AText.left(last);
}

QString IntToStrZeroPadded(qint64 AValue, int AWidth)
{
    const QString digits = QString::number(AValue < 0 ? -AValue : AValue);
    const QString sign = AValue < 0 ? QStringLiteral("-") : QString();
    // The width counts the sign: (-5, 3) gives "-05".
    const qsizetype pad = qMax<qsizetype>(0, AWidth - sign.size() - digits.size());
    return sign + QString(pad, u'0') + digits;
}

QString GetNextFreeNumbers(const QString& ABase, const QString& AFolder, const QString& AExt,
                           int ADigits, bool AFillGaps, bool AUseFolders, int ACount)
{
    // Ten digits at most: a naming rule asks for up to ten, and the limit,
    // ten to that power, still fits the counter.
    const int digits = qBound(1, ADigits, 10);
    // For 3 digits the limit is 1000.
    qint64 limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    if (!AFolder.isEmpty() && !FolderExists(AFolder))
        return {};

    // An empty folder stands for "nowhere yet": no candidates, first numbers.
    QStringList candidates;
    if (!AFolder.isEmpty()) {
        if (AUseFolders)
            ListSubFoldersMatching(candidates, AFolder, ABase);
        else
            ListFileNamesMatching(candidates, AFolder, ABase, AExt);
    }
    std::set<qint64> used;
    for (const QString& name : std::as_const(candidates)) {
        const QString digitsText = ExtractFileNameOnly(name).mid(ABase.size()).trimmed();
        const qint64 n = parseNumber(digitsText);
        // A number counts when it fits the width, or when it is too large for it: at width 3,
        // "1234" is counted, but "0042" is not.
        if (n > 0 && (digitsText.size() <= digits || n >= limit))
            used.insert(n);
    }

    QString result;
    qint64 counter = 0;
    const int count = qMax(ACount, 1);
    for (int i = 0; i < count; ++i) {
        if (!used.empty()) {
            // Walks the used numbers upward and stops at the first gap: with {1, 2, 4} and width 3
            // the first round gives "003", then 3 is used and the second gives "005".
            if (AFillGaps) {
                for (qint64 n : used) {
                    if (n > counter + 1)
                        break;
                    counter = n;
                }
            } else {
                // Without gap filling each number is one past the highest used; with none used the
                // first is 1.
                counter = *used.rbegin();
            }
        }
        const qint64 next = counter + 1;
        if (i > 0)
            result += u',';
        result += IntToStrZeroPadded(next, digits);
        used.insert(next);
    }
    return result;
}

QString GetNextNumberedName(const QString& AFileName, int ADigits, bool AFillGaps, bool AUnderscore,
                            bool AUseFolders, int ACount)
{
    const QString name = ExtractFileNameOnly(AFileName);
    QString base = RemoveNumberSuffix(name, ADigits);
    // When no suffix of ADigits digits was stripped, a separator goes between name and number:
    // "Photo.jpg" becomes base "Photo_" or "Photo ", while "Photo007.jpg" becomes "Photo".
    if (base.compare(name, Qt::CaseInsensitive) == 0)
        base += AUnderscore ? u'_' : u' ';
    const QString ext = ExtractFileExt(AFileName);
    // A bare file name stays bare: no folder is put in front of it.
    const qsizetype slash = AFileName.lastIndexOf(u'/');
    // A file at the root searches "/", not an empty folder.
    const QString folder =
        slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : AFileName.left(slash));
    const QString numbers =
        GetNextFreeNumbers(base, folder, ext, ADigits, AFillGaps, AUseFolders, ACount);
    const QString prefix = slash < 0 ? QString() : IncludePathDelimiter(folder);
    return prefix + base + numbers + ext;
}

} // namespace qs
