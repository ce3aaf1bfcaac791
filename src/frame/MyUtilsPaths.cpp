#include "frame/MyUtilsPaths.h"

#include "platform/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <sys/vfs.h>

namespace qs {

namespace {

constexpr QChar kDelim = u'/';

// Characters that Windows forbids in a name; names must stay valid there.
const QString& nameChars()
{
    static const QString chars = QStringLiteral("\\/:*?\"<>|");
    return chars;
}

// Characters forbidden in a path here: "/" is the delimiter and there is no
// drive colon, so backslash and colon join the Windows path set.
const QString& pathChars()
{
    static const QString chars = QStringLiteral("\\:*?\"<>|");
    return chars;
}

// A NUL would cut the name short when it reaches the file system.
bool containsAny(const QString& text, const QString& chars, QChar allowed = QChar())
{
    for (QChar c : text) {
        if (c == QChar(0))
            return true;
        if (!allowed.isNull() && c == allowed)
            continue;
        if (chars.contains(c))
            return true;
    }
    return false;
}

bool isDotName(const QString& s)
{
    return s == u"." || s == u"..";
}

QString namePart(const QString& path)
{
    return path.mid(path.lastIndexOf(kDelim) + 1);
}

// Absolute and clean; symlinks resolved when the path exists.
QString expandPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString abs = QFileInfo(path).absoluteFilePath();
    const QString canonical = QFileInfo(abs).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(abs) : canonical;
}

QString comparable(const QString& path)
{
    return ExcludePathDelimiter(path.trimmed()).toLower();
}

} // namespace

QString IncludePathDelimiter(const QString& APath)
{
    if (APath.endsWith(kDelim))
        return APath;
    return APath + kDelim;
}

QString ExcludePathDelimiter(const QString& APath)
{
    return APath.endsWith(kDelim) ? APath.chopped(1) : APath;
}

QString ExtractFileExt(const QString& AFileName)
{
    const qsizetype dot = AFileName.lastIndexOf(u'.');
    if (dot < 0 || dot < AFileName.lastIndexOf(kDelim))
        return {};
    return AFileName.mid(dot);
}

QString ExtractFilePath(const QString& AFileName)
{
    return AFileName.left(AFileName.lastIndexOf(kDelim) + 1);
}

QString ExtractFileNameOnly(const QString& AFileName)
{
    // The name part is trimmed before its extension is cut, so blanks around
    // a bare name cannot shift the cut.
    const QString name = namePart(AFileName).trimmed();
    const QString ext = ExtractFileExt(name).trimmed();
    return name.left(name.size() - ext.size());
}

QString RemoveFileExtension(const QString& APath)
{
    const qsizetype dot = APath.lastIndexOf(u'.');
    if (dot < 0 || dot < APath.lastIndexOf(kDelim))
        return APath;
    const QString cut = APath.left(dot);
    return cut.trimmed().isEmpty() ? APath : cut;
}

QString NormalizeExtension(const QString& AExt)
{
    if (AExt.isEmpty())
        return {};
    const QString ext = AExt.startsWith(u'.') ? AExt : u'.' + AExt;
    return ext == u"." ? QString() : ext;
}

QString RemoveDots(const QString& AText)
{
    QString s = AText;
    return s.remove(u'.');
}

QString AddFileNameSuffix(const QString& AFileName, const QString& ASuffix)
{
    const QString name =
        ExtractFileNameOnly(AFileName) + ASuffix + ExtractFileExt(namePart(AFileName));
    return AFileName.contains(kDelim) ? ExtractFilePath(AFileName) + name : name;
}

QString GetFirstLevelName(const QString& APath, const QString& ARoot)
{
    const QString path = expandPath(APath);
    const QString delimited = IncludePathDelimiter(path);
    const QString root = IncludePathDelimiter(expandPath(ARoot));
    // A path outside the root has no component below it.
    if (ARoot.isEmpty() || !delimited.startsWith(root, Qt::CaseInsensitive))
        return {};
    // The component starts right after the root; it has at least one character.
    const qsizetype from = root.size() + 1;
    if (from >= delimited.size())
        return {};
    const qsizetype end = delimited.indexOf(kDelim, from);
    if (end < 0)
        return {};
    return namePart(delimited.left(end));
}

bool SamePath(const QString& A, const QString& B)
{
    return comparable(A) == comparable(B);
}

bool IsSameOrNestedPath(const QString& A, const QString& B, bool ASecondInFirst,
                        bool AFirstInSecond)
{
    if (A.isEmpty() || B.isEmpty())
        return false;
    if (SamePath(A, B))
        return true;
    const QString a = comparable(A) + kDelim;
    const QString b = comparable(B) + kDelim;
    if (ASecondInFirst && b.startsWith(a))
        return true;
    if (AFirstInSecond && a.startsWith(b))
        return true;
    return false;
}

bool HasDriveLetter(const QString&)
{
    return false;
}

bool IsNetworkPath(const QString& APath)
{
    if (APath.startsWith(QStringLiteral("//")))
        return true;
    if (!APath.startsWith(kDelim))
        return false;
    // The file system of the nearest part of the path that exists.
    QString probe = QDir::cleanPath(APath);
    while (!QFileInfo::exists(probe) && probe.size() > 1)
        probe = QFileInfo(probe).path();
    struct statfs fs {};
    if (::statfs(QFile::encodeName(probe).constData(), &fs) != 0)
        return false;
    switch (static_cast<quint32>(fs.f_type)) {
    case 0x6969u:     // NFS
    case 0x517Bu:     // SMB
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2
    case 0x5346414Fu: // AFS
    case 0x00C36400u: // Ceph
    case 0x01021997u: // 9P
    case 0x564Cu:     // NCP
    case 0x73757245u: // Coda
        return true;
    default:
        return false;
    }
}

bool IsShellNamespacePath(const QString& AText)
{
    return AText.startsWith(QStringLiteral("::"));
}

bool IsFullPath(const QString& APath)
{
    return APath.startsWith(kDelim) && !IsShellNamespacePath(APath);
}

bool IsInWindowsFolder(const QString& APath)
{
    if (APath.isEmpty())
        return false;
    static const char* const kSystemFolders[] = {"usr", "etc", "bin", "sbin", "lib", "boot"};
    const QString drive = sysfolders::systemDrive();
    // Only the system drive's own folders count, not a folder of the same
    // name deeper down ("/home/u/lib").
    const QString path =
        IncludePathDelimiter(QDir::cleanPath(QFileInfo(APath).absoluteFilePath())).toLower();
    for (const char* name : kSystemFolders) {
        const QString folder = (drive + kDelim + QLatin1String(name) + kDelim).toLower();
        if (path.startsWith(folder))
            return true;
    }
    return false;
}

bool IsValidName(const QString& AName, bool AAllowBackslash)
{
    const QString name = AName.trimmed();
    return !containsAny(name, nameChars(), AAllowBackslash ? QChar(u'\\') : QChar()) &&
           !isDotName(name);
}

bool IsValidFileName(const QString& AName)
{
    const QString name = AName.trimmed();
    return !containsAny(name, nameChars()) && !isDotName(name);
}

QString RemoveInvalidChars(const QString& AText)
{
    QString s = AText.trimmed();
    for (QChar c : nameChars())
        s.remove(c);
    return s;
}

bool IsValidPath(const QString& APath)
{
    return IsFullPath(APath) && !containsAny(APath, pathChars()) && !isDotName(APath);
}

QString GetTextsBetween(const QString& AText, const QString& AStart, const QString& AEnd, bool AAll,
                        bool AIncludeMarkers)
{
    QString result;
    if (AStart.isEmpty() || AEnd.isEmpty())
        return result;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype s = AText.indexOf(AStart, pos);
        if (s < 0)
            break;
        const qsizetype inner = s + AStart.size();
        const qsizetype e = AText.indexOf(AEnd, inner);
        if (e < 0)
            break;
        if (AIncludeMarkers)
            result += AText.mid(s, e + AEnd.size() - s);
        else
            result += AText.mid(inner, e - inner);
        result += QStringLiteral("\r\n");
        if (!AAll)
            break;
        pos = e + AEnd.size();
    }
    return result;
}

QString ReplaceTextBetween(const QString& AText, const QString& AStart, const QString& AEnd,
                           const QString& AReplacement, bool AAll, int AExtra)
{
    QString text = AText;
    if (AStart.isEmpty())
        return text;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype s = text.indexOf(AStart, pos);
        if (s < 0)
            break;
        qsizetype stretchEnd = qMin<qsizetype>(s + AStart.size() + qMax(AExtra, 0), text.size());
        if (!AEnd.isEmpty()) {
            const qsizetype e = text.indexOf(AEnd, stretchEnd);
            if (e >= 0)
                stretchEnd = e + AEnd.size();
        }
        text.remove(s, stretchEnd - s);
        text.insert(s, AReplacement);
        // Go on behind the inserted text, so a replacement that holds the
        // start marker is never found again.
        pos = s + AReplacement.size();
        if (!AAll)
            break;
    }
    return text;
}

} // namespace qs
