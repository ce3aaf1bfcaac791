/*
 * Loads the data model's contents at start-up and handles two one-off jobs around that load.
 * InitializeData can first run the older-data conversion, then InitializeDataCore loads data in a
 * fixed order: groups, users, all user settings, the admin settings (admin program only), then
 * each registered collection. FInitializing guards against re-entry, and the last step label is
 * kept for the error box. ConvertToVer9 uses the older database files and any missing settings
 * files to decide whether the external converter must run. AddQuillstackToScanSnap appends this
 * program as an application entry to the scanner software's configuration file, rewriting it
 * atomically.
 */
#include "data/core/DataCore.h"

#include "data/DataLog.h"
#include "data/core/DataCorePaths.h"
#include "data/core/Users.h"
#include "data/settings/Settings.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "frame/TextFileEncoding.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>

// The start-up load of the whole catalogue, the older data's conversion and
// the scanner software's entry for this program.
namespace qs {

using datacore::joinPath;

// ---- start-up ----------------------------------------------------------------------------

bool TDataCore::NeedsOlderFileConversion(const QString& AItemFolder, const QString& AOlderFile)
{
    // Conversion is needed only when the older file exists and the item folder holds no .ini file.
    // QDir lists a missing folder as empty, so a missing item folder also counts as needing
    // conversion.
    if (!QFileInfo(AOlderFile).isFile())
        return false;
    return QDir(AItemFolder).entryList({QStringLiteral("*.ini")}, QDir::Files).isEmpty();
}

void TDataCore::InitializeData(bool ARunConversion)
{
    // The conversion runs before any loader, so the loaders see the settings files it leaves
    // behind.
    if (ARunConversion)
        ConvertToVer9();
    InitializeDataCore();
}

void TDataCore::InitializeDataCore()
{
    // A call made while a load is already running returns at once. The flag is cleared after the
    // try block whether or not a std::exception was caught.
    if (FInitializing)
        return;
    FInitializing = true;
    // Holds the label of the stage reached, so the error box can say where loading stopped.
    QString step;
    try {
        step = QStringLiteral("A");
        WriteToStatusEx(QStringLiteral("Initializing Data A"));
        UpdateIsAdministrator();
        step = QStringLiteral("D");
        WriteToStatusEx(QStringLiteral("Initializing Data D"));
        FModel.Groups().LoadGroups();
        step = QStringLiteral("E");
        WriteToStatusEx(QStringLiteral("Initializing Data E"));
        // LoadUsers also stores the current user's group IDs in the model, so it runs before the
        // settings are loaded.
        FModel.Users().LoadUsers();
        step = QStringLiteral("F");
        WriteToStatusEx(QStringLiteral("Initializing Data F"));
        FModel.Settings().LoadAllUserSettings(false);
        step = QStringLiteral("G");
        WriteToStatusEx(QStringLiteral("Initializing Data G"));
        if (FModel.IsAdminProgram())
            FModel.Settings().LoadSettings(itADMData);
        WriteToStatusEx(QStringLiteral("Initializing Data H"));
        step = QStringLiteral("H");
        WriteToStatusEx(QStringLiteral("Initializing Data I"));
        // Loaders run in table order. An entry without a load function is skipped, but its step
        // label is still recorded.
        for (const CollectionLoad& c : CollectionLoads) {
            step = c.step;
            if (c.load)
                c.load(FModel);
        }
        step = QStringLiteral("I");
        WriteToStatusEx(QStringLiteral("Initializing Data J"));
        if (HasImports)
            moveImportsToTrash();
    } catch (const std::exception&) {
        if (FModel.program() == ProgramKind::Main) {
            MessageRequest r;
            r.text = QStringLiteral("Error in InitializeData: Line ") + step;
            r.caption = QStringLiteral("Error");
            FModel.showMessage(r);
        }
    }
    FInitializing = false;
}

void TDataCore::moveImportsToTrash()
{
    // Every entry of "<data>/Import", hidden and system ones included, is sent to the trash one by
    // one; the folder itself stays.
    const QString import = FModel.dataRoot() + QStringLiteral("/Import");
    if (!FolderExists(import))
        return;
    const QStringList entries = QDir(import).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries)
        FModel.shell().moveToTrash(joinPath(import, name));
}

// Returns a bitmask: 1 when the local older database exists without a local settings file, 2 for
// the same on the shared side, 0 when neither applies. For example, both cases give 3.
int TDataCore::ConvertToVer9()
{
    int result = 0;
    const QString localSettings = GetPathSettingsFile(false);
    const QString sharedSettings = GetPathSettingsFile(true);
    if (QFileInfo(FModel.dataRoot() + QStringLiteral("/Application.mdb")).isFile() &&
        !QFileInfo::exists(localSettings))
        result += 1;
    // An empty shared settings path means there is no shared side, so its check here and its file
    // creation below are both skipped.
    if (!sharedSettings.isEmpty() &&
        QFileInfo(joinPath(GetSharedDir().trimmed(), QStringLiteral("Application.mdb"))).isFile() &&
        !QFileInfo::exists(sharedSettings))
        result += 2;
    if (result > 0) {
        // Only when the converter starts does the code wait for the local settings file, up to 20
        // × 200 ms = 4 s. Loading continues whether the file appeared or not.
        const QString converter = GetAppDir() + QStringLiteral("/QsConvertData");
        if (QFileInfo(converter).isFile() &&
            FModel.shell().runProgram(converter, {}, GetAppDir())) {
            for (int i = 0; i < 20 && !QFileInfo::exists(localSettings); ++i)
                FModel.clock().sleep(200);
        } else {
            GetLogFile().ConvertErrorsWrite(QStringLiteral(
                "The older database was found, but the converter QsConvertData is not installed."));
        }
    }
    // Empty settings files mark the conversion done; without them it is
    // only tried again at the next start.
    ForceFolder(QFileInfo(localSettings).absolutePath());
    // Failing to create a settings file is only logged; the method still returns its bitmask.
    if (!QFileInfo::exists(localSettings) && !TrySaveTextFile(localSettings, QString()))
        qCWarning(lcData) << "Settings file not created:" << localSettings;
    if (!sharedSettings.isEmpty() && !QFileInfo::exists(sharedSettings)) {
        ForceFolder(QFileInfo(sharedSettings).absolutePath());
        if (!TrySaveTextFile(sharedSettings, QString()))
            qCWarning(lcData) << "Settings file not created:" << sharedSettings;
    }
    return result;
}

bool TDataCore::AddQuillstackToScanSnap()
{
    try {
        const QString cfg = Components().scanSnapCommonCfg();
        // An empty path means there is no scanner configuration to edit, so false is returned.
        if (cfg.isEmpty())
            return false;
        QByteArray bytes;
        // Half a file read is no file to write back.
        if (!TryLoadFileBytes(cfg, bytes)) {
            qCWarning(lcData) << "Scanner settings not read, so left as they are:" << cfg;
            return false;
        }
        // The original encoding is kept so the file can be written back in it, unless
        // encodingToWrite picks another for the new text.
        const text::Encoding encoding = keptEncoding(bytes);
        const QString content = text::decode(bytes);
        // CRLF is used when the file has any CRLF or no LF at all (an empty file too); "\n" only
        // when it has LF but no CRLF.
        const QString eol = content.contains(QStringLiteral("\r\n")) || !content.contains(u'\n')
                                ? QStringLiteral("\r\n")
                                : QStringLiteral("\n");
        QStringList lines = text::splitLines(content);

        // The section's lines: from its header to the next header.
        qsizetype head = -1;
        // The header is matched ignoring case and surrounding spaces; the first match wins.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().compare(QLatin1String("[USERAPP]"), Qt::CaseInsensitive) == 0) {
                head = i;
                break;
            }
        }
        // Returns the index of the next header-looking line after from, or lines.size(), as an
        // exclusive end. For example, a header at 3 and the next header at 7 give 7.
        const auto sectionEnd = [&lines](qsizetype from) {
            qsizetype end = from + 1;
            while (end < lines.size() &&
                   !(lines[end].trimmed().startsWith(u'[') && lines[end].trimmed().endsWith(u']')))
                ++end;
            return end;
        };
        // Finds the first line in [from, to) whose text before its first '=' equals the key,
        // ignoring case. A line starting with '=' is skipped. The value is returned trimmed, and
        // at receives the line index.
        const auto keyValue = [&lines](qsizetype from, qsizetype to, const QString& key,
                                       qsizetype* at) -> std::optional<QString> {
            for (qsizetype i = from; i < to; ++i) {
                const qsizetype eq = lines[i].indexOf(u'=');
                if (eq > 0 && lines[i].left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                    if (at)
                        *at = i;
                    return lines[i].mid(eq + 1).trimmed();
                }
            }
            return std::nullopt;
        };

        // -1 means no readable AppCnt, which makes the loop below run zero times. With AppCnt=2 it
        // checks AppPath_100, _101 and _102.
        int count = -1;
        qsizetype cntLine = -1;
        if (head >= 0) {
            const qsizetype end = sectionEnd(head);
            if (const auto v = keyValue(head + 1, end, QStringLiteral("AppCnt"), &cntLine)) {
                bool ok = false;
                const int n = v->toInt(&ok);
                count = ok ? n : -1;
            }
            const QString program = GetQuillstackExePath();
            for (int n = 100; n <= 100 + count; ++n) {
                const auto path =
                    keyValue(head + 1, end, QStringLiteral("AppPath_%1").arg(n), nullptr);
                // The program is already listed, so nothing is written.
                if (path && path->compare(program, Qt::CaseInsensitive) == 0)
                    return false;
            }
        }

        // The new entries take slot 100 + count. For example, AppCnt=2 gives suffix 102 and AppCnt
        // becomes 3; no count gives slot 100 and AppCnt=1.
        const int slot = 100 + std::max(count, 0);
        // A missing section is appended at the end of the file.
        if (head < 0) {
            lines.append(QStringLiteral("[USERAPP]"));
            head = lines.size() - 1;
        }
        // A missing AppCnt line goes right after the header. An unparsable one is rewritten as
        // AppCnt=1, because max(-1, 0) + 1 = 1.
        if (cntLine < 0)
            lines.insert(head + 1, QStringLiteral("AppCnt=1"));
        else
            lines[cntLine] = QStringLiteral("AppCnt=%1").arg(std::max(count, 0) + 1);
        // The entry's name and description carry the branded product name.
        const QString product = Quillstack->Branding->ProductName();
        const QString s = QString::number(slot);
        const QStringList added{
            QStringLiteral("AppPath_") + s + u'=' + GetQuillstackExePath(),
            QStringLiteral("AppName_") + s + QStringLiteral("=Scan to ") + product,
            QStringLiteral("AppDescription_") + s +
                QStringLiteral("=Instantly file the new scan to your selected location in ") +
                product,
            QStringLiteral("AppCmmd_") + s + QStringLiteral("=%M"),
            QStringLiteral("AppKey_") + s + QStringLiteral("=PfuSs_Scan to Quillstack"),
            QStringLiteral("AppSupportPDF_") + s + QStringLiteral("=1"),
            QStringLiteral("AppSupportJPEG_") + s + QStringLiteral("=1"),
        };
        // At the end of the section, so the scanner software sees them as its own.
        qsizetype end = sectionEnd(head);
        // Trailing blank lines of the section are stepped over, so the entries follow its last
        // non-blank line and the blanks stay before the next header.
        while (end > head + 1 && lines[end - 1].trimmed().isEmpty())
            --end;
        for (const QString& line : added)
            lines.insert(end++, line);

        QString out = lines.join(eol);
        // A final line ending is added when the original ended with one or was empty.
        if (content.endsWith(u'\n') || content.isEmpty())
            out += eol;
        return saveFileAtomically(cfg, text::encode(out, encodingToWrite(out, encoding)));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qs
