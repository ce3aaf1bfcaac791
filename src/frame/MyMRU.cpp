/*
 * Keeps a most-recently-used list in memory from loading at construction to saving at destruction.
 * LoadMRU records the file's encoding so that SaveMRU writes it back in that one, or in the one
 * encodingToWrite picks for the text, through saveFileAtomically. A file that exists but cannot be
 * read sets m_loadFailed, and the destructor then leaves it alone. AddMRU moves a known entry to
 * the top or inserts a new one, cut to FLimit.
 */
#include "frame/MyMRU.h"

#include "frame/FrameLog.h"
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsStrings.h"
#include "frame/TextFileEncoding.h"
#include "platform/AtomicFile.h"

#include <QFileInfo>

namespace qs {

TMyMRU::TMyMRU(const QString& AFileName, int ALimit, bool ASkipExists)
    : FFileName(AFileName), FLimit(qMax(ALimit, 0)), FSkipExists(ASkipExists)
{
    LoadMRU();
}

TMyMRU::~TMyMRU()
{
    if (!m_loadFailed)
        SaveMRU();
}

bool TMyMRU::LoadMRU()
{
    FList.clear();
    m_encoding = text::Encoding::Ansi;
    m_loadFailed = false;
    QByteArray bytes;
    FileRead read = FileRead::Failed;
    if (!TryLoadFileBytes(FFileName, bytes, kTextFileMax, &read)) {
        // A missing file is an empty list, not a failure.
        if (read == FileRead::Missing)
            return true;
        // Not written over at the end either.
        m_loadFailed = true;
        return false;
    }
    m_encoding = keptEncoding(bytes);
    FList.setText(text::decode(bytes));
    return true;
}

void TMyMRU::SaveMRU()
{
    const QString t = FList.text();
    m_encoding = encodingToWrite(t, m_encoding);
    if (!saveFileAtomically(FFileName, text::encode(t, m_encoding)))
        qCWarning(lcFrame) << "Recent list not written:" << FFileName;
}

void TMyMRU::ClearMRU()
{
    FList.clear();
}

bool TMyMRU::pathExists(const QString& entry) const
{
    const QString path = GetDelimitedField(entry, 1, QStringLiteral(";"));
    return !path.isEmpty() && QFileInfo::exists(path);
}

void TMyMRU::CleanMRU()
{
    if (FSkipExists)
        return;
    for (qsizetype i = FList.count() - 1; i >= 0; --i)
        if (!pathExists(FList[i]))
            FList.removeAt(i);
}

void TMyMRU::AddMRU(const QString& APath)
{
    const QString entry = text::singleLine(APath);
    if (entry.trimmed().isEmpty())
        return;
    // Matches the exact text, so a known entry moves to the top even when its path is gone, and
    // the limit is not applied.
    const qsizetype old = FList.indexOf(entry);
    if (old >= 0) {
        FList.lines().move(old, 0);
        return;
    }
    if (!FSkipExists && !pathExists(entry))
        return;
    FList.insert(0, entry);
    while (FList.count() > FLimit)
        FList.removeAt(FList.count() - 1);
}

} // namespace qs
