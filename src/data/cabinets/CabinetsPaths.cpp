/*
 * Maps file paths to cabinets and drawers, and writes and reads a saved cabinet order.
 * SelectCabinet and ConvertToCabinetPath test each cabinet's Path() with isAtOrBelow.
 * GetCabinetFromPath compares the expanded forms of StoredPath(). GetInfoFromPath uses
 * GetCabinetFromPath and GetDrawerFromPath to fill whichever of cabinet, path and drawer the
 * caller left blank. GetLinkInfoFromPath looks through each cabinet's "lnk" files for a target
 * that is the path or contains it. SaveOldSortOrder and ApplyOldSortOrder share CabinetsOrder.txt
 * under FRootDir, and FLock is held around the file access.
 */
#include "data/DataLog.h"
#include "data/cabinets/Cabinets.h"

#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

// Which cabinet and drawer a path lies in, and the older saved order.
// Paths are compared by whole components: a cabinet at "/Docs" owns
// "/Docs/x" but not "/Docs2/x".
namespace qs {

namespace {

// APath (any case) lies at or below AFolder.
bool isAtOrBelow(const QString& APath, const QString& AFolder)
{
    // An empty folder owns no path.
    if (AFolder.isEmpty())
        return false;
    // The folder itself counts, as well as anything under it.
    if (APath.compare(AFolder, Qt::CaseInsensitive) == 0)
        return true;
    return APath.startsWith(IncludePathDelimiter(AFolder), Qt::CaseInsensitive);
}

// Absolute and clean with a trailing "/", symlinks resolved in the part of
// the path that exists (a linked folder, the way a mapped drive leads to its
// network folder).
QString expanded(const QString& APath)
{
    QString existing = QDir::cleanPath(QFileInfo(APath).absoluteFilePath());
    QString rest;
    // Walks up to the nearest ancestor that exists, so a path that is not there yet can still be
    // resolved. Example: for "/a/b/c" where only "/a" exists, rest becomes "/c", then "/b/c", and
    // existing becomes "/a".
    while (!QFileInfo::exists(existing) && existing != u"/" && !existing.isEmpty()) {
        const qsizetype cut = existing.lastIndexOf(u'/');
        rest = existing.mid(cut) + rest;
        // A cut at index 0 or none means only the root is left.
        existing = cut <= 0 ? QStringLiteral("/") : existing.left(cut);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath() gives an empty string when it cannot resolve, so the cleaned path is
    // used instead.
    const QString base = canonical.isEmpty() ? existing : canonical;
    // The missing tail is put back after the resolved base, for example "/real/a" + "/b/c" gives
    // "/real/a/b/c/".
    return IncludePathDelimiter(ExcludePathDelimiter(base) + rest);
}

} // namespace

// Takes the first matching cabinet in list order, not the deepest one, unlike
// ConvertToCabinetPath.
TCabinet* TCabinets::SelectCabinet(const QString& AWindowsPath) const
{
    for (int i = 0; i < Items.Count(); ++i)
        if (TCabinet* c = Get_Item(i); c && isAtOrBelow(AWindowsPath, c->Path()))
            return c;
    return nullptr;
}

// Keeps the cabinet with the longest matching folder. Because the comparison is a strict >, the
// earlier cabinet wins a tie.
int TCabinets::ConvertToCabinetPath(QString& AWindowsPath) const
{
    int result = -1;
    qsizetype best = 0;
    for (int i = 0; i < Items.Count(); ++i) {
        const TCabinet* c = Get_Item(i);
        if (!c)
            continue;
        const QString p = c->Path();
        if (p.size() > best && isAtOrBelow(AWindowsPath, p)) {
            // The cabinet's folder is the text's first part: it becomes the name.
            AWindowsPath = c->Name() + AWindowsPath.mid(p == u"/" ? 0 : p.size());
            best = p.size();
            result = i;
        }
    }
    // -1 when no cabinet matches, and the text is then left unchanged.
    return result;
}

// One "path=name" line per cabinet, for example "/Docs=Work".
void TCabinets::ReverseNVPairs(QStringList& AList) const
{
    AList.clear();
    for (int i = 0; i < Items.Count(); ++i)
        if (const TCabinet* c = Get_Item(i))
            AList.append(c->Path() + u'=' + c->Name());
}

TCabinet* TCabinets::GetCabinetFromPath(const QString& APath, const QString& ACabinet) const
{
    if (Items.Count() == 0)
        return nullptr;
    // A cabinet named by the caller is used before any matching by path. A name that is not found
    // falls through to path matching.
    if (!ACabinet.trimmed().isEmpty())
        if (TCabinet* c = Get_Item(ACabinet))
            return c;
    const QString path = expanded(APath);
    TCabinet* found = nullptr;
    qsizetype best = 0;
    for (int i = 0; i < Items.Count(); ++i) {
        TCabinet* c = Get_Item(i);
        if (!c || c->StoredPath().trimmed().isEmpty())
            continue;
        const QString p = expanded(c->StoredPath());
        // Both sides are expanded and end in "/", so the prefix test matches whole components. The
        // longest stored path wins.
        if (p.size() > best && path.startsWith(p, Qt::CaseInsensitive)) {
            found = c;
            best = p.size();
        }
    }
    return found;
}

QString TCabinets::GetDrawerFromPath(const QString& APath, const QString& ACabPath)
{
    // Both paths are expanded so that delimiters and links agree before the first level below the
    // cabinet is taken.
    return GetFirstLevelName(expanded(APath), expanded(ACabPath));
}

void TCabinets::GetInfoFromPath(QString& APath, QString& ACabinet, QString& ADrawer) const
{
    const TCabinet* c = GetCabinetFromPath(APath, ACabinet);
    if (!c)
        return;
    ACabinet = c->Name();
    if (APath.isEmpty())
        APath = IncludePathDelimiter(c->Path()) + ADrawer;
    if (ADrawer.trimmed().isEmpty())
        ADrawer = GetDrawerFromPath(APath, c->Path().trimmed());
}

void TCabinets::GetLinkInfoFromPath(const QString& APath, QString& ACabinet, QString& ADrawer) const
{
    // A path that does not exist leaves both outputs untouched.
    if (!QFileInfo::exists(APath))
        return;
    const QString path = ExcludePathDelimiter(APath);
    for (int i = 0; i < Items.Count(); ++i) {
        const TCabinet* c = Get_Item(i);
        if (!c)
            continue;
        QStringList links;
        ListFiles(links, c->Path(), QStringLiteral("lnk"));
        qsizetype best = 0;
        for (const QString& link : links) {
            const QString target = ExcludePathDelimiter(ResolveLink(link));
            if (target.isEmpty())
                continue;
            // An exact target ends the whole search at once, across all cabinets.
            if (target.compare(path, Qt::CaseInsensitive) == 0) {
                ACabinet = c->Name();
                ADrawer = link;
                return;
            }
            // Otherwise the deepest link target holding the path wins. best restarts for each
            // cabinet, so a later cabinet's match replaces an earlier one.
            if (target.size() > best && isAtOrBelow(path, target)) {
                ACabinet = c->Name();
                ADrawer = link;
                best = target.size();
            }
        }
    }
}

QString TCabinets::GetUniqueName(const QString& AName) const
{
    // One number on the name: Contacts, Contacts2, Contacts3, ...
    QString name = AName;
    // Tries suffixes 2 to 300. If all of them are taken, "AName300" is returned as it is.
    for (int counter = 2; IndexOf(name) >= 0 && counter <= 300; ++counter)
        name = AName + QString::number(counter);
    return name;
}

// ---- older sort order ----

void TCabinets::SaveOldSortOrder()
{
    // Only the collection rooted at the model's data root writes the order file.
    if (FRootDir.compare(Model().dataRoot(), Qt::CaseInsensitive) != 0)
        return;
    QStringList names;
    for (qsizetype i = 0; i < Items.Count(); ++i)
        names.append(Items.Name(i));
    QMutexLocker lock(&FLock);
    const QString path = IncludePathDelimiter(FRootDir) + QStringLiteral("CabinetsOrder.txt");
    if (!TrySaveTextFile(path, names.join(QStringLiteral("\r\n"))))
        qCWarning(lcData) << "Cabinet order not written:" << path;
}

void TCabinets::ApplyOldSortOrder()
{
    const QString file = IncludePathDelimiter(FRootDir) + QStringLiteral("CabinetsOrder.txt");
    if (!QFileInfo(file).isFile() || Sorted())
        return;
    QString text;
    {
        QMutexLocker lock(&FLock);
        if (!TryLoadTextFile(file, text))
            return;
    }
    // Trimming each line removes the "\r" left by the "\r\n" joins that SaveOldSortOrder writes.
    const QStringList lines = text.split(u'\n');
    // Line i moves the cabinet it names to position i. Unknown names and lines past the cabinet
    // count change nothing.
    for (qsizetype i = 0; i < lines.size() && i < Items.Count(); ++i) {
        const QString name = lines[i].trimmed();
        const qsizetype at = Items.IndexOfName(name);
        if (at >= 0 && at != i)
            Items.Move(at, i);
    }
}

} // namespace qs
