#include "frame/MyUtilsFiles.h"

#include "frame/FrameLog.h"
#include "frame/MyUtilsPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/TextCodec.h"

#include <QFileInfo>

#include <cerrno>

namespace qs {

namespace {

// Another suite program may hold the file for a moment; every attempt is a
// complete read or write, with a pause between attempts. An error that no
// pause mends (a missing folder, no access, a read-only or full disk) ends
// the attempts at once, so the window does not stand still for seconds.
constexpr int kAttempts = 16;
constexpr int kPauseMs = 200;

// An attempt returns 0 when it succeeded, else the errno of its failure.
template <typename Attempt> bool withRetries(Attempt attempt)
{
    for (int i = 0; i < kAttempts; ++i) {
        const int err = attempt();
        if (err == 0)
            return true;
        if (!mayPassOnRetry(err))
            return false;
        if (i + 1 < kAttempts)
            clock().sleep(kPauseMs);
    }
    return false;
}

// The whole file into bytes, through its folder as opened now: a regular
// file only, through no link at the last step but the user's own in a
// folder of the user's own (ConfinedFolder::openByPath), without blocking,
// and to the bound. Returns 0 or the errno of the failure.
int loadBytesOnce(const QString& AFileName, qint64 AMaxBytes, QByteArray& ABytes,
                  FileRead& AOutcome, bool& ARefusedLink)
{
    const ConfinedFolder::ByPath at = ConfinedFolder::openByPath(AFileName);
    ARefusedLink = !at.refusedLink.isEmpty();
    if (ARefusedLink) {
        AOutcome = FileRead::NotRegular;
        return ELOOP;
    }
    const ConfinedFolder& folder = at.folder;
    if (!folder.isOpen()) {
        const int err = folder.openError();
        AOutcome = err == ENOENT || err == ENOTDIR ? FileRead::Missing : FileRead::Failed;
        return err;
    }
    AOutcome = folder.readRegular(at.name, AMaxBytes, &ABytes);
    switch (AOutcome) {
    case FileRead::Ok:
        return 0;
    case FileRead::Missing:
        return ENOENT;
    case FileRead::NotRegular:
        return ENXIO;
    case FileRead::TooLarge:
        return EFBIG;
    case FileRead::Failed:
        break;
    }
    return errno != 0 ? errno : EIO;
}

int saveOnce(const QString& fileName, const QByteArray& bytes)
{
    return saveFileAtomically(fileName, bytes) ? 0 : errno;
}

bool isHeader(const QString& line, const QString& header)
{
    return line.trimmed().compare(header.trimmed(), Qt::CaseInsensitive) == 0;
}

bool endsSection(const QString& line)
{
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(u'[');
}

} // namespace

bool TryLoadTextFile(const QString& AFileName, QString& AText, qint64 AMaxBytes, FileRead* AOutcome)
{
    AText.clear();
    QByteArray bytes;
    if (!TryLoadFileBytes(AFileName, bytes, AMaxBytes, AOutcome))
        return false;
    AText = text::withCrLf(text::decode(bytes));
    return true;
}

bool TryLoadTextFileIfAny(const QString& AFileName, QString& AText, qint64 AMaxBytes)
{
    FileRead outcome = FileRead::Failed;
    // Missing, or removed while it was read: as good as never there.
    if (TryLoadTextFile(AFileName, AText, AMaxBytes, &outcome) || outcome == FileRead::Missing)
        return true;
    qCWarning(lcFrame) << "File there but not readable, so left as it is:" << AFileName;
    return false;
}

bool TrySaveTextFile(const QString& AFileName, const QString& AText)
{
    if (!IsFullPath(AFileName) || !QFileInfo(QFileInfo(AFileName).absolutePath()).isDir())
        return false;
    return TrySaveFileBytes(AFileName,
                            text::encode(text::withCrLf(AText), text::Encoding::Utf16LE));
}

bool TryLoadFileBytes(const QString& AFileName, QByteArray& ABytes, qint64 AMaxBytes,
                      FileRead* AOutcome)
{
    ABytes.resize(0);
    FileRead outcome = FileRead::Failed;
    bool read = false;
    bool refusedLink = false;
    if (IsFullPath(AFileName))
        read = withRetries(
            [&] { return loadBytesOnce(AFileName, AMaxBytes, ABytes, outcome, refusedLink); });
    if (outcome == FileRead::NotRegular || outcome == FileRead::TooLarge)
        qCWarning(lcFrame).noquote()
            << (outcome == FileRead::TooLarge
                    ? QStringLiteral("Not read, larger than %1 bytes:").arg(AMaxBytes)
                : refusedLink
                    ? QStringLiteral("Not read, a link in a folder that others may write, or "
                                     "another user's link:")
                    : QStringLiteral("Not read, not a regular file:"))
            << AFileName;
    if (AOutcome)
        *AOutcome = outcome;
    return read;
}

bool TrySaveFileBytes(const QString& AFileName, const QByteArray& ABytes)
{
    if (!IsFullPath(AFileName) || !QFileInfo(QFileInfo(AFileName).absolutePath()).isDir())
        return false;
    return withRetries([&] { return saveOnce(AFileName, ABytes); });
}

bool IsRefusedLink(const QString& AFileName)
{
    return IsFullPath(AFileName) && !ConfinedFolder::openByPath(AFileName).refusedLink.isEmpty();
}

void ReadTextSection(const QString& AFileName, const QString& AHeader, QStringList& AList)
{
    // Without its header a section is simply absent.
    if (AHeader.trimmed().isEmpty() || !QFileInfo(AFileName).isFile())
        return;
    QString text;
    if (!TryLoadTextFile(AFileName, text))
        return;
    const QStringList lines = text::splitLines(text);
    qsizetype i = 0;
    while (i < lines.size() && !isHeader(lines[i], AHeader))
        ++i;
    for (++i; i < lines.size() && !endsSection(lines[i]); ++i)
        AList.append(lines[i]);
}

bool WriteTextSection(const QString& AFileName, const QString& AHeader, const QStringList& ALines,
                      bool AReplace)
{
    // Never write over a file we could not read: its other sections would be lost.
    QString text;
    if (!TryLoadTextFileIfAny(AFileName, text))
        return false;
    QStringList lines = text::splitLines(text);
    qsizetype header = 0;
    while (header < lines.size() && !isHeader(lines[header], AHeader))
        ++header;
    if (header == lines.size()) {
        lines.append(QString());
        lines.append(AHeader);
        header = lines.size() - 1;
    }
    if (AReplace) {
        while (header + 1 < lines.size() && !endsSection(lines[header + 1]))
            lines.removeAt(header + 1);
    }
    for (qsizetype i = 0; i < ALines.size(); ++i)
        lines.insert(header + 1 + i, ALines[i]);
    return TrySaveTextFile(AFileName, StringList(std::move(lines)).text());
}

} // namespace qs
