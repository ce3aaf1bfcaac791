// The checks of conversion jobs before they are saved: each job on its own,
// then every pair of enabled jobs. Each check can run silently.
#include "data/jobs/ConvertJobs.h"

#include "data/jobs/Destinations.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsSystem.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace qs {

namespace {

// The boxes go through the message service of the model that asked.
void box(MessageService& AMessages, const QString& AText, const QString& ACaption,
         bool* AShowAgain = nullptr)
{
    // The box's return value is ignored. AShowAgain is passed on, so the message service can clear
    // it.
    MessageRequest r;
    r.text = AText;
    r.caption = ACaption;
    r.showAgain = AShowAgain;
    AMessages.show(r);
}

// Optical media carry these file systems.
bool onOpticalMedia(const QString& APath)
{
    // A folder not yet created has no file system, so the walk climbs to the nearest existing
    // ancestor. For example, "/mnt/disc/new/sub" stops at "/mnt/disc" when only that exists. It
    // also stops at the root, whose path() is itself.
    QString p = QDir::cleanPath(APath);
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    // The file-system type is compared in lower case; invalid storage counts as not optical.
    const QStorageInfo info(p.isEmpty() ? QStringLiteral("/") : p);
    const QByteArray type = info.fileSystemType().toLower();
    return info.isValid() && (type == "iso9660" || type == "udf");
}

QString folded(const QString& APath)
{
    // Trimming, cleaning, passing through ExcludePathDelimiter and lowercasing make the
    // comparisons below ignore case and stray separators.
    return ExcludePathDelimiter(QDir::cleanPath(APath.trimmed())).toLower();
}

bool samePath(const QString& A, const QString& B)
{
    // A blank A never matches, even when B is blank too.
    return !A.trimmed().isEmpty() && folded(A) == folded(B);
}

// A lies inside B.
bool inside(const QString& A, const QString& B)
{
    // The appended '/' keeps sibling prefixes apart: "c:/data2/" does not start with "c:/data/".
    // Equal paths do not count as inside.
    const QString b = folded(B);
    return !b.isEmpty() && !A.trimmed().isEmpty() && (folded(A) + u'/').startsWith(b + u'/') &&
           folded(A) != b;
}

// Equal, or nested where the outer one recurses.
bool overlap(const QString& A, bool ARecurseA, const QString& B, bool ARecurseB)
{
    // For example, A="/in" recursing and B="/in/sub" overlap. If A does not recurse, they overlap
    // only when B recurses and A lies inside B, or the paths are equal.
    return samePath(A, B) || (ARecurseA && inside(B, A)) || (ARecurseB && inside(A, B));
}

QString systemDriveRoot()
{
    // An empty system drive falls back to "/".
    const QString drive = GetSystemDrive();
    return drive.isEmpty() ? QStringLiteral("/") : drive;
}

const QString kSystemFolderText = QStringLiteral(
    "%1 is a Windows system folder or subfolder and is not allowed. Please select another folder.");

} // namespace

bool CheckFolder(const QString& AKind, const QString& APath, bool ASilent, bool AForceCreate,
                 bool ASkipSystemFolderTest, bool ASkipDriveTest, MessageService& AMessages)
{
    // The checks run in order: empty, optical media, system folder, existence. The first failure
    // returns false, with a box only when not silent.
    const QString path = APath.trimmed();
    if (path.isEmpty()) {
        if (!ASilent)
            box(AMessages,
                QStringLiteral("Please enter a valid ") + AKind + QStringLiteral(" Folder."),
                QStringLiteral("Invalid ") + AKind + QStringLiteral(" Folder"));
        return false;
    }
    if (!ASkipDriveTest && onOpticalMedia(path)) {
        if (ASilent)
            return false;
        box(AMessages,
            QStringLiteral("%1 is located on a CD-ROM or DVD-ROM drive and can not be selected. "
                           "Please select another folder.")
                .arg(path),
            AKind + QStringLiteral(" Folder Not Accessible"));
        return false;
    }
    if (!ASkipSystemFolderTest && IsInWindowsFolder(path)) {
        if (!ASilent)
            box(AMessages, kSystemFolderText.arg(path),
                AKind + QStringLiteral(" Folder Not Allowed"));
        return false;
    }
    // With AForceCreate the folder is made without asking. The check passes only if the folder
    // exists afterwards.
    if (FolderExists(path) || (AForceCreate && ForceFolder(path) && FolderExists(path)))
        return true;
    if (ASilent)
        return false;
    MessageRequest ask;
    ask.text = QStringLiteral("%1 does not exist.  Would you like to create it?").arg(path);
    ask.caption = AKind + QStringLiteral(" Folder Does Not Exist");
    ask.buttons = MessageButtons::YesNo;
    ask.icon = MessageIcon::Question;
    const int answer = AMessages.show(ask);
    // Any answer but Yes, closing the box included, fails without creating anything.
    if (answer != IDYES)
        return false;
    // ForceFolder's result is not used; only the existence check that follows decides.
    ForceFolder(path);
    if (FolderExists(path))
        return true;
    box(AMessages,
        QStringLiteral("Unable to create ") + AKind + QStringLiteral(" Folder: %1.").arg(path),
        QStringLiteral("Error Creating ") + AKind + QStringLiteral(" Folder"));
    return false;
}

bool CheckJobName(const TRecConvertJob& AJob, bool ASilent, MessageService& AMessages)
{
    if (!AJob.Name.trimmed().isEmpty())
        return true;
    if (!ASilent)
        box(AMessages, QStringLiteral("Please enter a Conversion Job Name."),
            QStringLiteral("Invalid Job Name"));
    return false;
}

bool CheckSourceFolders(const TRecConvertJob& AJob, bool ASilent, MessageService& AMessages)
{
    // A batch-folder job checks only its batch folder; the source folder rules are skipped.
    if (AJob.UseBatchDir) {
        if (AJob.BatchDir.trimmed().isEmpty()) {
            if (!ASilent)
                box(AMessages, QStringLiteral("Please enter a valid Batch Folder."),
                    QStringLiteral("Invalid Batch Folder"));
            return false;
        }
        return CheckFolder(QStringLiteral("Batch"), AJob.BatchDir, ASilent, false, false, false,
                           AMessages);
    }
    if (AJob.SourceDir.trimmed().isEmpty()) {
        if (!ASilent)
            box(AMessages, QStringLiteral("Please enter a valid Location of Input Files."),
                QStringLiteral("Invalid Source Folder"));
        return false;
    }
    // Only the system drive root itself is rejected here. Its subfolders go on to CheckFolder's
    // own system-folder test.
    if (samePath(AJob.SourceDir, systemDriveRoot())) {
        if (!ASilent)
            box(AMessages, kSystemFolderText.arg(AJob.SourceDir),
                QStringLiteral("Source Folder Not Allowed"));
        return false;
    }
    // The source folder is never created here, because AForceCreate is passed as false.
    return CheckFolder(QStringLiteral("Source"), AJob.SourceDir, ASilent, false, false, false,
                       AMessages);
}

bool CheckSourceFileTypes(const TRecConvertJob& AJob, bool ASilent, MessageService& AMessages)
{
    if (!AJob.SourceFileExts.trimmed().isEmpty())
        return true;
    if (!ASilent)
        box(AMessages, QStringLiteral("Please select at least one Input File Type to convert."),
            QStringLiteral("Invalid Soure File Selection"));
    return false;
}

bool CheckBackupFolder(const TRecConvertJob& AJob, bool ASilent, bool AForceCreate, bool,
                       MessageService& AMessages)
{
    // SkipBackup skips every backup check.
    if (AJob.SkipBackup)
        return true;
    const QString caption = QStringLiteral("Invalid Backup Folder");
    // A named backup folder must already exist before CheckFolder runs. An empty one means no
    // backup folder and passes.
    if (!AJob.BackupDir.trimmed().isEmpty() && !FolderExists(AJob.BackupDir.trimmed())) {
        if (!ASilent)
            box(AMessages, QStringLiteral("Please enter a valid Backup Folder."), caption);
        return false;
    }
    if (AJob.BackupDir.trimmed().isEmpty())
        return true;
    if (!CheckFolder(QStringLiteral("Backup"), AJob.BackupDir, ASilent, AForceCreate, false, false,
                     AMessages))
        return false;
    // The same folder for backup and source fails, whether or not the job recurses.
    if (samePath(AJob.BackupDir, AJob.SourceDir)) {
        if (!ASilent)
            box(AMessages,
                QStringLiteral("The Backup Folder cannot be the same as the Source Folder. Please "
                               "specify a different Backup Folder."),
                caption);
        return false;
    }
    // Only recursive jobs reject nesting, in either direction. For example, source "/in" with
    // backup "/in/bak" fails when recursing and passes when not.
    if (AJob.Recurse &&
        (inside(AJob.BackupDir, AJob.SourceDir) || inside(AJob.SourceDir, AJob.BackupDir))) {
        if (!ASilent)
            box(AMessages,
                QStringLiteral("When converting files in subfolders the Backup Folder cannot be a "
                               "subfolder of the Source Folder. Please specify a different Backup "
                               "Folder."),
                caption);
        return false;
    }
    return true;
}

bool CheckDestinations(const TRecConvertJob& AJob, bool ASilent, bool, MessageService& AMessages)
{
    // Batch-folder jobs skip the destination checks.
    if (AJob.UseBatchDir)
        return true;
    if (AJob.Destinations.isEmpty()) {
        if (!ASilent)
            box(AMessages, QStringLiteral("Please specify at least one Output destination."),
                QStringLiteral("No Output Destinations"));
        return false;
    }
    // Each destination's main folder must pass CheckFolder, without being created; the first
    // failure stops the loop.
    for (const TRecDestination& d : AJob.Destinations) {
        if (!CheckFolder(QStringLiteral("Destination"), d.MainDir, ASilent, false, false, false,
                         AMessages))
            return false;
    }
    // This check runs only when not silent, so silent verification lets such a job pass. It needs
    // all of: an extension list exactly "PDF" after trimming, one destination, file type 7, and
    // that destination equal to the source.
    if (!ASilent && AJob.SourceFileExts.trimmed() == QStringLiteral("PDF") &&
        AJob.Destinations.size() == 1 && AJob.Destinations[0].FileTypeID == 7 &&
        samePath(AJob.Destinations[0].MainDir, AJob.SourceDir)) {
        box(AMessages,
            QStringLiteral("You have selected to do an in-place conversion of Image Only PDFs to "
                           "Image Only PDFs. Such a conversion would have no effect. Please change "
                           "the source or destination file types."),
            QStringLiteral("Error"));
        return false;
    }
    return true;
}

bool VerifyJobRecord(const TRecConvertJob& AJob, bool ASilent, bool AForceCreate, bool ASpare,
                     MessageService& AMessages)
{
    // The checks short-circuit in order, so only the first failing one shows its box.
    return CheckJobName(AJob, ASilent, AMessages) && CheckSourceFolders(AJob, ASilent, AMessages) &&
           CheckSourceFileTypes(AJob, ASilent, AMessages) &&
           CheckBackupFolder(AJob, ASilent, AForceCreate, AJob.BackupDir.trimmed().isEmpty(),
                             AMessages) &&
           CheckDestinations(AJob, ASilent, ASpare, AMessages);
}

TVerifyResults TConvertJobs::Verify(bool ASilent, bool AForceCreate, bool AShowErrorsIfSilent,
                                    bool& AShowAgain, bool AUseShowAgainBox)
{
    // Bits from VerifyBit are OR-ed in. 0 means no error and no warning.
    TVerifyResults result = 0;
    MessageService& messages = Model().messages();
    // A failing job returns vrError alone, and no pair check runs.
    for (qsizetype i = 0; i < Count(); ++i) {
        // A job that fails its own checks is an error, not "all fine".
        if (!VerifyJobRecord(GetJob(int(i))->Data(), ASilent, AForceCreate, false, messages))
            return VerifyBit(vrError);
    }
    const QString warning = QStringLiteral("Warning");
    // A destination of dst clashes with src when it equals src's source, or lies inside it while
    // src recurses. It counts only when src accepts that destination's extension, so src would
    // take dst's output as input.
    auto destWarnings = [&](const TRecConvertJob& src, const TRecConvertJob& dst) {
        // dst's destinations against src's source folder.
        for (const TRecDestination& d : dst.Destinations) {
            const bool hits = samePath(d.MainDir, src.SourceDir) ||
                              (src.Recurse && inside(d.MainDir, src.SourceDir));
            if (!hits || !JobAcceptsExtension(src, DestinationExtension(d.FileTypeID)))
                continue;
            // The box shows only while not silent and AShowAgain is still true. The warning bit is
            // set either way.
            if (!ASilent && AShowAgain) {
                const QString text =
                    QStringLiteral("Conversion jobs \"%1\" and \"%2\" have overlapping source and "
                                   "destination folders.")
                        .arg(src.Name, dst.Name);
                // Ticking the box clears AShowAgain: the later findings are
                // still counted, no longer shown.
                box(messages, text, warning, AUseShowAgainBox ? &AShowAgain : nullptr);
            }
            result |= VerifyBit(vrConflictWarning);
        }
    };
    for (qsizetype i = 0; i < Count(); ++i) {
        const TConvertJob* ji = GetJob(int(i));
        // A disabled job is skipped on both sides of every pair.
        if (!ji->Enabled())
            continue;
        // Starting at i + 1 checks each unordered pair once.
        for (qsizetype j = i + 1; j < Count(); ++j) {
            const TConvertJob* jj = GetJob(int(j));
            if (!jj->Enabled())
                continue;
            const TRecConvertJob& a = ji->Data();
            const TRecConvertJob& b = jj->Data();
            // The source and backup checks below need a shared input type. The destination checks
            // do not use it, since they test extensions themselves.
            const bool share = JobsShareExtension(a, b);
            if (!a.UseBatchDir) {
                if (share && samePath(a.SourceDir, b.SourceDir)) {
                    // This is an error: the method returns at once with the warnings found so far
                    // plus vrError. The box shows when silent too if AShowErrorsIfSilent is set.
                    if (!ASilent || AShowErrorsIfSilent)
                        box(messages,
                            QStringLiteral("Conversion jobs \"%1\" and \"%2\" have the same source "
                                           "folders with an input file type that is the same, "
                                           "which is not allowed.")
                                .arg(a.Name, b.Name),
                            QStringLiteral("Error"));
                    return result | VerifyBit(vrError);
                }
                // Each side uses its own Recurse flag. For example, a="/in" recursing against
                // b="/in/x" is a warning, not an error.
                if (share && overlap(a.SourceDir, a.Recurse, b.SourceDir, b.Recurse)) {
                    if (!ASilent)
                        box(messages,
                            QStringLiteral("Conversion jobs \"%1\" and \"%2\" have overlapping "
                                           "source folders. Please refer to the Help manual to "
                                           "learn how VellConvert handles this situation.")
                                .arg(a.Name, b.Name),
                            warning);
                    result |= VerifyBit(vrConflictWarning);
                }
                const QString backupText =
                    QStringLiteral("Conversion jobs \"%1\" and \"%2\" have overlapping backup and "
                                   "source folders. All backup folders will be automatically "
                                   "skipped when processing a conversion job.")
                        .arg(a.Name, b.Name);
                // Both directions are checked, a's source against b's backup and a's backup
                // against b's source, and each hit adds its own warning.
                const bool findings[] = {
                    share && overlap(a.SourceDir, a.Recurse, b.BackupDir, b.Recurse),
                    share && overlap(a.BackupDir, a.Recurse, b.SourceDir, b.Recurse)};
                for (bool found : findings) {
                    if (!found)
                        continue;
                    if (!ASilent)
                        box(messages, backupText, warning);
                    result |= VerifyBit(vrConflictWarning);
                }
                // b's destinations are checked against a's source only when a has no batch folder.
                destWarnings(a, b);
            }
            // a's destinations are checked against b's source whatever a's UseBatchDir is.
            destWarnings(b, a);
        }
    }
    // Without an error, only warning bits can be set, or none.
    return result;
}

} // namespace qs
