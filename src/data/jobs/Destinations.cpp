/*
 * Turns a destination record and an input file's path into a target path. ResolveDestinationFolder
 * picks the folder. With no MainDir it is the input's own folder. A relative MainDir gives a
 * sub-folder of that folder. A full MainDir is used as is, or extended by the input's place below
 * BaseDir when that base exists. GetDestinationPath then appends the input's base name with the
 * FileTypeID extension, or the results of the folder and file naming expressions. Every relative
 * piece goes through componentsOf and staysInside, and a refused piece gives an empty path and
 * false. AllDestinationsExist runs this for each destination of a list.
 */
#include "data/jobs/Destinations.h"

#include "data/naming/NamingText.h"
#include "frame/AppCoreFileKinds.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"

#include <QFileInfo>

namespace qs {

namespace {

// Indexed by FileTypeID: index 0 is ".", both 7 and 8 give ".pdf", and 1, 4 and 9 are the kinds
// TextToDestination picks.
const char* const kExtensions[kDestinationExtensionCount] = {
    ".",     ".tif", ".bmp",  ".gif", ".jpg",  ".jpeg", ".png",  ".pdf",
    ".pdf",  ".txt", ".efx",  ".xps", ".rtf",  ".doc",  ".docx", ".xls",
    ".xlsx", ".ppt", ".pptx", ".htm", ".html", ".msg",  ".eml"};

// A relative path as components; "\" separates too, since jobs and rules
// written on the suite's Windows computers use it.
QStringList componentsOf(const QString& relative)
{
    QString s = relative;
    s.replace(u'\\', u'/');
    // SkipEmptyParts drops doubled, leading and trailing separators, so "a\\b/" gives "a" and "b",
    // and an empty text gives no components.
    return s.split(u'/', Qt::SkipEmptyParts);
}

// No component leads up or stays in place: the path stays below its base.
bool staysInside(const QStringList& parts)
{
    for (const QString& part : parts) {
        // Trimmed first, so " .. " is refused like "..".
        const QString p = part.trimmed();
        if (p == u"." || p == u"..")
            return false;
    }
    return true;
}

} // namespace

QString DestinationExtension(int AFileTypeID)
{
    // An ID outside the table gives an empty extension, so the name gets none.
    if (AFileTypeID < 0 || AFileTypeID >= kDestinationExtensionCount)
        return {};
    return QString::fromLatin1(kExtensions[AFileTypeID]);
}

void TextToDestination(const QString& AText, TRecDestination& ADestination)
{
    ADestination = TRecDestination{};
    // The kind by extension only: a name without one never reads a file.
    const QString probe = QStringLiteral("x") + ExtractFileExt(RemoveNamingTokens(AText));
    // Anything not matched keeps 8, which the table maps to ".pdf"; e.g. "/out/«DATE yyyy»
    // Invoice.jpg" probes "x.jpg", which should read as JPEG and give 4 (".jpg").
    int type = 8;
    if (IsTiffFile(probe))
        type = 1;
    else if (IsJpegFile(probe))
        type = 4;
    else if (IsTextFileExt(probe))
        type = 9;
    ADestination.FileTypeID = type;
    ADestination.MainDir = ExpressionFolderPart(AText);
    ADestination.FileNameExp = ExpressionFileNamePart(AText);
}

void AddDestination(TRecDestinations& ADestinations, const TRecDestination& ADestination)
{
    ADestinations.append(ADestination);
}

QString ResolveDestinationFolder(const QString& AInputPath, const QString& AMainDir,
                                 const QString& ABaseDir, bool ACreateFolders)
{
    const QString inputFolder = IncludePathDelimiter(ExtractFilePath(AInputPath));
    if (AMainDir.trimmed().isEmpty())
        return inputFolder;
    if (!IsFullPath(AMainDir)) {
        // A leading "/" or "\" is dropped, so the path hangs below the input's folder: input
        // "/in/a.tif" with "done\old" gives "/in/done/old/".
        QString relative = AMainDir;
        if (relative.startsWith(u'/') || relative.startsWith(u'\\'))
            relative.remove(0, 1);
        const QStringList parts = componentsOf(relative);
        if (!staysInside(parts))
            return {};
        const QString result = IncludePathDelimiter(inputFolder + parts.join(u'/'));
        if (ACreateFolders)
            ForceFolder(result);
        return result;
    }
    // Without a usable base folder there is nothing to mirror, so the full MainDir is used
    // unchanged.
    if (ABaseDir.trimmed().isEmpty() || !FolderExists(ABaseDir))
        return AMainDir;

    const QFileInfo input(AInputPath);
    // Only an existing input file lends its name, so that a last part equal to it counts as a file
    // even without an extension.
    const QString inputName = input.isFile() ? input.fileName() : QString();
    const auto lastPart = [](const QString& p) {
        const QString e = ExcludePathDelimiter(p);
        return e.mid(e.lastIndexOf(u'/') + 1);
    };
    const auto isFileLike = [&](const QString& p) {
        return !ExtractFileExt(p).isEmpty() ||
               (!inputName.isEmpty() && lastPart(p).compare(inputName, Qt::CaseInsensitive) == 0);
    };
    QString mainFolder = AMainDir;
    QString mainFile;
    // A file-like last part of MainDir is set aside and appended after the mirrored folders.
    if (isFileLike(AMainDir)) {
        mainFolder = ExtractFilePath(ExcludePathDelimiter(AMainDir));
        mainFile = lastPart(AMainDir);
    }
    const QString inputDir =
        IncludePathDelimiter(isFileLike(AInputPath) ? ExtractFilePath(AInputPath) : AInputPath);
    QString relative = inputDir;
    const QString base = IncludePathDelimiter(ABaseDir);
    // E.g. input "/scan/a/b/x.tif", base "/scan" and MainDir "/out": relative becomes "a/b/",
    // giving "/out/a/b/".
    if (const qsizetype at = relative.indexOf(base, 0, Qt::CaseInsensitive); at >= 0)
        relative.remove(at, base.size());
    // Empty when the input sits directly in the base folder, and unchanged when the base is not in
    // its path; both keep MainDir as it is.
    if (relative.isEmpty())
        return AMainDir;
    if (relative == inputDir)
        return AMainDir;
    const QStringList parts = componentsOf(relative);
    if (!staysInside(parts))
        return {};
    return IncludePathDelimiter(IncludePathDelimiter(mainFolder) + parts.join(u'/')) + mainFile;
}

bool GetDestinationPath(const QString& AInputPath, const TRecDestination& ADestination,
                        bool ANoNaming, QString& APath,
                        const TOnNamingGetFieldValue& AOnGetFieldValue, QStringList* AIncrList,
                        bool ACreateFolders, DataModel* AModel)
{
    const QString folder = ResolveDestinationFolder(AInputPath, ADestination.MainDir,
                                                    ADestination.BaseDir, ACreateFolders);
    // A folder that would lead outside its base refuses the whole destination.
    if (folder.isEmpty()) {
        APath.clear();
        return false;
    }
    APath = IncludePathDelimiter(folder);
    QString ext = DestinationExtension(ADestination.FileTypeID);
    const QString baseName = ExtractFileNameOnly(AInputPath);

    const QString fileExp = ADestination.FileNameExp.trimmed();
    // "«ORIGINAL Name»" counts as no file expression, so with no increment and no folder
    // expression the input's own name is kept.
    const bool needsNaming = (!fileExp.isEmpty() && fileExp != QStringLiteral("«ORIGINAL Name»")) ||
                             ADestination.FileNameInc != 0 || !ADestination.FolderNameExp.isEmpty();
    if (!needsNaming || ANoNaming) {
        // An input without an extension gets none either, whatever the FileTypeID.
        if (ExtractFileExt(AInputPath).isEmpty())
            ext.clear();
        APath += baseName + ext;
        return true;
    }

    TNaming naming(nullptr, AModel);
    naming.SetOnNamingGetFieldValue(AOnGetFieldValue);
    const auto refuse = [&] {
        APath.clear();
        return false;
    };
    // The folder expression is evaluated first and added to APath, so the file name is evaluated
    // with the sub-folder in place. An empty or invalid result is skipped, but one that leads up
    // or stays in place refuses the whole path.
    if (!ADestination.FolderNameExp.isEmpty()) {
        naming.Data().Name = ADestination.FolderNameExp;
        naming.Data().ContextID = ncFolder;
        naming.Data().IncrementID = 0;
        const QString sub = naming.EvaluateNaming(baseName, ext, APath, APath, ADestination.CabName,
                                                  ADestination.DrawerName, false);
        if (!sub.isEmpty() && IsValidName(sub, true)) {
            const QStringList parts = componentsOf(sub);
            if (!staysInside(parts))
                return refuse();
            APath = IncludePathDelimiter(APath + parts.join(u'/'));
        }
    }
    if (!ADestination.FileNameExp.isEmpty()) {
        naming.Data().Name = ADestination.FileNameExp;
        naming.Data().ContextID = ncFile;
        naming.Data().IncrementID = ADestination.FileNameInc;
        QString name = naming.EvaluateNaming(baseName, ext, APath, APath, ADestination.CabName,
                                             ADestination.DrawerName, false);
        // An expression that evaluates to nothing falls back to the input's base name.
        if (name.isEmpty())
            name = baseName;
        const QStringList parts = componentsOf(name);
        if (parts.isEmpty() || !staysInside(parts) || !staysInside({name + ext}))
            return refuse();
        // The increment alternatives are evaluated against the folder before the name's own
        // components are added.
        const QString folderOfName = APath;
        APath = IncludePathDelimiter(APath) + parts.join(u'/') + ext;
        if (AIncrList && naming.IncrementID() > 0)
            naming.GetMultiIncrExpressions(*AIncrList, 1000, baseName, ext, folderOfName,
                                           ADestination.CabName, ADestination.DrawerName);
    } else {
        APath = IncludePathDelimiter(APath) + baseName + ext;
    }
    return true;
}

bool AllDestinationsExist(const QString& AInputPath, const TRecDestinations& ADestinations,
                          bool ACreateFolders)
{
    for (const TRecDestination& d : ADestinations) {
        QString path;
        // A refused destination counts as missing, as does a path that is not a regular file.
        if (!GetDestinationPath(AInputPath, d, false, path, {}, nullptr, ACreateFolders) ||
            !QFileInfo(path).isFile())
            return false;
    }
    return true;
}

} // namespace qs
