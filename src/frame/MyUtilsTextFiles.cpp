#include "frame/MyUtilsFiles.h"

#include "frame/MyUtilsPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace qs {

namespace {

// Another suite program may hold the file for a moment; every attempt is a
// complete read or write, with a pause between attempts.
constexpr int kAttempts = 16;
constexpr int kPauseMs = 200;

template <typename Attempt> bool withRetries(Attempt attempt)
{
    for (int i = 0; i < kAttempts; ++i) {
        if (attempt())
            return true;
        if (i + 1 < kAttempts)
            clock().sleep(kPauseMs);
    }
    return false;
}

bool loadOnce(const QString& fileName, QString& text, QString* error = nullptr)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return false;
    }
    text = text::withCrLf(text::decode(bytes));
    return true;
}

bool saveOnce(const QString& fileName, const QByteArray& bytes)
{
    return saveFileAtomically(fileName, bytes);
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
    if (!IsFullPath(AFileName) || !QFileInfo(AFileName).isFile())
        return false;
    return withRetries([&] { return loadOnce(AFileName, AText); });
}

bool TrySaveTextFile(const QString& AFileName, const QString& AText)
{
    if (!IsFullPath(AFileName) || !QFileInfo(QFileInfo(AFileName).absolutePath()).isDir())
        return false;
    const QByteArray bytes =
        text::encode(text::withCrLf(AText), text::Encoding::Utf16LE);
    return withRetries([&] { return saveOnce(AFileName, bytes); });
}

QString LoadFileText(const QString& AFileName)
{
    QString text;
    QString error;
    if (!loadOnce(AFileName, text, &error))
        throw FileError(
            QStringLiteral("Cannot read \"%1\": %2").arg(AFileName, error).toStdString());
    return text;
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
    QStringList lines;
    if (QFileInfo::exists(AFileName)) {
        // Never write over a file we could not read: its other sections would be lost.
        QString text;
        if (!TryLoadTextFile(AFileName, text))
            return false;
        lines = text::splitLines(text);
    }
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
