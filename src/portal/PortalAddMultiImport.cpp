#include "portal/PortalAddMultiImport.h"

#include "platform/TextCodec.h"
#include "portal/PortalText.h"

#include <QFile>
#include <QHash>

namespace qs {

namespace {

constexpr int kNameLength = 100;
constexpr int kTextLength = 255;

} // namespace

TRecLine SplitImportLine(const QString& ALine, int AMaxFields)
{
    const QChar delimiter = ALine.contains(u'\t') ? QChar(u'\t') : QChar(u',');
    TRecLine line;
    const qsizetype n = ALine.size();
    qsizetype i = 0;
    while (true) {
        QString value;
        if (i < n && ALine[i] == u'"') {
            // Quoted: up to the closing quote; "" is one quote. Text between
            // the closing quote and the delimiter is kept, an unclosed quote
            // runs to the end of the line.
            ++i;
            while (i < n) {
                if (ALine[i] == u'"') {
                    if (i + 1 < n && ALine[i + 1] == u'"') {
                        value += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += ALine[i++];
            }
        }
        const qsizetype end = ALine.indexOf(delimiter, i);
        value += ALine.mid(i, end < 0 ? n - i : end - i);
        line.Items.append(TRecLineItem{value});
        // One field past the limit tells the caller; the rest is never split.
        if (end < 0 || line.Items.size() > AMaxFields)
            break;
        i = end + 1;
    }
    return line;
}

ImportResult ParseImportText(const QString& AText)
{
    ImportResult result;
    const QStringList lines = text::splitLines(AText.trimmed());
    if (lines.size() > kMaxImportLines) {
        result.error = ImportError::TooManyLines;
        return result;
    }
    result.lines.reserve(lines.size());
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        TRecLine split = SplitImportLine(line);
        if (split.Items.size() > kMaxImportFields) {
            result.lines.clear();
            result.error = ImportError::TooManyFields;
            return result;
        }
        result.lines.append(std::move(split));
    }
    return result;
}

ImportResult ReadImportFile(const QString& APath)
{
    ImportResult result;
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = ImportError::Unreadable;
        return result;
    }
    if (file.size() > kMaxImportBytes) {
        result.error = ImportError::TooLarge;
        return result;
    }
    // One byte past the limit, so a file that grew meanwhile is caught too.
    const QByteArray bytes = file.read(kMaxImportBytes + 1);
    if (bytes.size() > kMaxImportBytes) {
        result.error = ImportError::TooLarge;
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.error = ImportError::Unreadable;
        return result;
    }
    return ParseImportText(text::decode(bytes));
}

QString ImportErrorText(ImportError AError)
{
    switch (AError) {
    case ImportError::None:
        return {};
    case ImportError::Unreadable:
        return QStringLiteral("The file could not be read.");
    case ImportError::TooLarge:
        return QStringLiteral("The file is larger than 10 MB and cannot be imported.");
    case ImportError::TooManyLines:
        return QStringLiteral("The file holds more than %1 lines and cannot be imported.")
            .arg(kMaxImportLines);
    case ImportError::TooManyFields:
        return QStringLiteral("A line of the file holds more than %1 fields; the file cannot be "
                              "imported.")
            .arg(kMaxImportFields);
    }
    return {};
}

bool ImportMapping::any() const
{
    for (int f : field)
        if (f > 0)
            return true;
    return false;
}

int ImportTotal(int ALineCount, bool AUseFirstRow)
{
    return std::max(0, AUseFirstRow ? ALineCount : ALineCount - 1);
}

BulkGuestRows MapImportLines(const TRecLines& ALines, const ImportMapping& AMapping)
{
    BulkGuestRows rows;
    if (!AMapping.any())
        return rows;
    const int skip = AMapping.useFirstRow ? 0 : 1;
    rows.resize(std::max<qsizetype>(1, ALines.size() - skip));
    qsizetype row = 0;
    for (qsizetype i = skip; i < ALines.size(); ++i) {
        const TRecLineItems& items = ALines[i].Items;
        bool complete = true;
        for (int f : AMapping.field)
            complete = complete && f <= items.size();
        if (!complete)
            continue;
        for (int c = 0; c < kBulkColumnCount; ++c)
            if (AMapping.field[c] > 0)
                rows[row][c] = items[AMapping.field[c] - 1].Value;
        ++row;
    }
    return rows;
}

bool IsUploadText(const QString& AText)
{
    return AText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           AText.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 || AText == QLatin1String("1");
}

BulkValidation ValidateBulkRows(const BulkGuestRows& ARows, bool APasswordVisible,
                                bool AFoldersVisible)
{
    BulkValidation v;
    v.shares.reserve(ARows.size());
    v.failed.resize(ARows.size());
    QHash<QString, qsizetype> firstRowOfEmail;
    for (qsizetype r = 0; r < ARows.size(); ++r) {
        const BulkGuestRow& row = ARows[r];
        auto& failed = v.failed[r];
        const auto cell = [&row](int c) { return row[c].left(kTextLength); };

        TRecShare share;
        share.GuestName = cell(bcName).left(kNameLength);
        failed[bcName] = !IsNotBlank(cell(bcName));
        share.Email = cell(bcEmail);
        failed[bcEmail] = !IsValidEmail(share.Email);
        if (!failed[bcEmail]) {
            const QString key = share.Email.trimmed().toLower();
            const auto seen = firstRowOfEmail.constFind(key);
            if (seen == firstRowOfEmail.constEnd()) {
                firstRowOfEmail.insert(key, r);
            } else {
                failed[bcEmail] = true;
                v.failed[*seen][bcEmail] = true;
            }
        }
        if (APasswordVisible) {
            share.Password = cell(bcPassword);
            failed[bcPassword] = !IsBlankFreePassword(share.Password);
        }
        if (AFoldersVisible) {
            share.FolderName = cell(bcFolder);
            failed[bcFolder] = !IsValidFolderName(share.FolderName);
            share.Uploads = IsUploadText(cell(bcUpload));
        }
        v.shares.append(share);
    }
    for (const auto& failed : v.failed)
        for (bool f : failed)
            v.ok = v.ok && !f;
    return v;
}

} // namespace qs
