#include "frame/MyUtilsFiles.h"

#include "frame/FrameLog.h"
#include "frame/MyUtilsPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

// The whole file into bytes; a buffer that is large enough keeps its memory.
int loadBytesOnce(const QString& fileName, QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    QFile f;
    // Unbuffered: readAll reads straight into a buffer of the file's size.
    if (!f.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    bytes.resize(qMax<qint64>(0, f.size()));
    const qint64 got = f.read(bytes.data(), bytes.size());
    if (got >= 0) {
        bytes.resize(got);
        // A file that grew while it was read is read to its end.
        bytes.append(f.readAll());
    }
    if (got < 0 || f.error() != QFileDevice::NoError)
        return EIO;
    return 0;
}

int loadOnce(const QString& fileName, QString& text)
{
    QByteArray bytes;
    const int err = loadBytesOnce(fileName, bytes);
    if (err == 0)
        text = text::withCrLf(text::decode(bytes));
    return err;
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

bool TryLoadTextFile(const QString& AFileName, QString& AText)
{
    AText.clear();
    QByteArray bytes;
    if (!TryLoadFileBytes(AFileName, bytes))
        return false;
    AText = text::withCrLf(text::decode(bytes));
    return true;
}

bool TryLoadTextFileIfAny(const QString& AFileName, QString& AText)
{
    AText.clear();
    if (!QFileInfo::exists(AFileName) || TryLoadTextFile(AFileName, AText))
        return true;
    // Removed while it was read: as good as never there.
    if (!QFileInfo::exists(AFileName))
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

bool TryLoadFileBytes(const QString& AFileName, QByteArray& ABytes)
{
    ABytes.resize(0);
    if (!IsFullPath(AFileName) || !QFileInfo(AFileName).isFile())
        return false;
    return withRetries([&] { return loadBytesOnce(AFileName, ABytes); });
}

bool TrySaveFileBytes(const QString& AFileName, const QByteArray& ABytes)
{
    if (!IsFullPath(AFileName) || !QFileInfo(QFileInfo(AFileName).absolutePath()).isDir())
        return false;
    return withRetries([&] { return saveOnce(AFileName, ABytes); });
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
