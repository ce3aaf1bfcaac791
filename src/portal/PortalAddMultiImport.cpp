/*
 * Turns a tab- or comma-separated text file into rows for a bulk share. ReadImportFile reads and
 * size-checks the bytes, and ParseImportText splits them into numbered lines of fields.
 * MapImportLines places fields into columns by the user's mapping, and ValidateBulkRows checks
 * each row, recording per-cell failures with reasons. Failures come back as ImportError values
 * worded by ImportErrorText; lines too short to map are reported by SkippedLinesText.
 */
#include "portal/PortalAddMultiImport.h"

#include "platform/TextCodec.h"
#include "portal/PortalText.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace qs {

namespace {

constexpr int kNameLength = 100;
constexpr int kTextLength = 255;

} // namespace

// The delimiter is chosen per line: tab if the line has one, otherwise comma. For a,"b ""c""",d
// the fields are a, b "c" and d; an empty line gives one empty field. At most AMaxFields+1 items
// are returned.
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
        // The search starts after the quoted part, so delimiters inside quotes never split a
        // field.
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
    // Trimming drops leading blank lines, so their count is recovered below to keep line numbers
    // true.
    const QString text = AText.trimmed();
    const QStringList lines = text::splitLines(text);
    if (lines.size() > kMaxImportLines) {
        result.error = ImportError::TooManyLines;
        return result;
    }
    // Lines are numbered as the file has them, blank ones at its start included.
    int firstNumber = 1;
    // Counts line breaks in the leading whitespace; a CR followed by LF counts once. For "\r\n\nA"
    // the first line is numbered 3.
    for (qsizetype i = 0; i < AText.size() && AText[i].isSpace(); ++i)
        if (AText[i] == u'\n' ||
            (AText[i] == u'\r' && (i + 1 == AText.size() || AText[i + 1] != u'\n')))
            ++firstNumber;
    result.lines.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Blank lines give no entry but still advance the numbering through i.
        if (line.trimmed().isEmpty())
            continue;
        TRecLine split = SplitImportLine(line);
        split.Number = firstNumber + int(i);
        // One overlong line rejects the whole file, and lines parsed so far are discarded.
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
    // Checked before reading, so an oversized file is never loaded.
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
    // A read error is caught here even after a short read.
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

// Field numbers are 1-based; 0 or below means the column is unmapped.
bool ImportMapping::any() const
{
    for (int f : field)
        if (f > 0)
            return true;
    return false;
}

// The header line is not counted unless it is used as data. No lines gives 0, not -1.
int ImportTotal(int ALineCount, bool AUseFirstRow)
{
    return std::max(0, AUseFirstRow ? ALineCount : ALineCount - 1);
}

ImportRows MapImportLines(const TRecLines& ALines, const ImportMapping& AMapping)
{
    ImportRows result;
    if (!AMapping.any())
        return result;
    // The highest mapped field number: with fields 2, 0 and 5 mapped, each line needs at least 5
    // fields.
    const int needed = *std::max_element(AMapping.field.begin(), AMapping.field.end());
    const int skip = AMapping.useFirstRow ? 0 : 1;
    for (qsizetype i = skip; i < ALines.size(); ++i) {
        const TRecLineItems& items = ALines[i].Items;
        // A short line fills no row: a row from part of a line would be a
        // guest the file does not hold.
        if (items.size() < needed) {
            result.skipped.append({ALines[i].Number, int(items.size()), needed});
            continue;
        }
        BulkGuestRow& row = result.rows.emplace_back();
        for (int c = 0; c < kBulkColumnCount; ++c)
            if (AMapping.field[c] > 0)
                row[c] = items[AMapping.field[c] - 1].Value;
    }
    // Leaves one empty row when every line was skipped; with no mapping at all the result has no
    // rows.
    if (result.rows.isEmpty())
        result.rows.resize(1);
    return result;
}

QString SkippedLinesText(const QList<SkippedImportLine>& ASkipped)
{
    // At most 20 lines are named; 23 skipped lines give 20 named lines and "... and 3 more".
    constexpr int kNamed = 20;
    QString text =
        ASkipped.size() == 1
            ? QStringLiteral(
                  "1 line of the file was not imported: it holds fewer fields than the chosen "
                  "columns need.\n")
            : QStringLiteral(
                  "%1 lines of the file were not imported: they hold fewer fields than the "
                  "chosen columns need.\n")
                  .arg(ASkipped.size());
    for (qsizetype i = 0; i < ASkipped.size() && i < kNamed; ++i)
        text += QStringLiteral("\nLine %1: %2 of %3 fields")
                    .arg(ASkipped[i].number)
                    .arg(ASkipped[i].fields)
                    .arg(ASkipped[i].needed);
    if (ASkipped.size() > kNamed)
        text += QStringLiteral("\n... and %1 more").arg(ASkipped.size() - kNamed);
    return text;
}

// True, T in any case, or exactly 1; any other text means no uploads.
bool IsUploadText(const QString& AText)
{
    return AText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           AText.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ||
           AText == QLatin1String("1");
}

// failed and reasons have one entry per row, indexed by column. Every cell is cut to 255
// characters and the name further to 100. Once all rows are checked, rows sharing an address,
// compared trimmed and lower-cased, are marked against each other.
BulkValidation ValidateBulkRows(const BulkGuestRows& ARows, bool APasswordVisible,
                                bool AFoldersVisible)
{
    BulkValidation v;
    v.shares.reserve(ARows.size());
    v.failed.resize(ARows.size());
    v.reasons.resize(ARows.size());
    QHash<QString, QList<qsizetype>> rowsOfEmail;
    for (qsizetype r = 0; r < ARows.size(); ++r) {
        const BulkGuestRow& row = ARows[r];
        auto& failed = v.failed[r];
        auto& reasons = v.reasons[r];
        const auto cell = [&row](int c) { return row[c].left(kTextLength); };
        const auto check = [&](int c, bool ok, const QString& reason) {
            failed[c] = !ok;
            if (!ok)
                reasons[c] = reason;
        };

        TRecShare share;
        share.GuestName = cell(bcName).left(kNameLength);
        check(bcName, IsNotBlank(cell(bcName)), QStringLiteral("The guest needs a name."));
        share.Email = cell(bcEmail);
        check(bcEmail, IsValidEmail(share.Email),
              QStringLiteral("This is not a valid e-mail address."));
        // Only valid addresses take part in the duplicate check.
        if (!failed[bcEmail])
            rowsOfEmail[share.Email.trimmed().toLower()].append(r);
        if (APasswordVisible) {
            // "I'll Set Password" with no password would send an empty one.
            share.Password = cell(bcPassword);
            if (!IsNotBlank(share.Password))
                check(bcPassword, false, QStringLiteral("The guest needs a password."));
            else
                check(bcPassword, IsBlankFreePassword(share.Password),
                      QStringLiteral("A password cannot hold blanks."));
        }
        if (AFoldersVisible) {
            share.FolderName = cell(bcFolder);
            check(bcFolder, IsValidFolderName(share.FolderName),
                  QStringLiteral(
                      "A folder name cannot hold \\ / : * ? \" < > | and cannot be . or .."));
            // The upload cell is read but never marked failed.
            share.Uploads = IsUploadText(cell(bcUpload));
        }
        v.shares.append(share);
    }
    for (const QList<qsizetype>& rows : std::as_const(rowsOfEmail)) {
        if (rows.size() < 2)
            continue;
        // Each row's reason names the other rows, 1-based: if rows 0, 2 and 4 share an address,
        // row 0's reason says rows 3, 5.
        for (qsizetype r : rows) {
            QStringList others;
            for (qsizetype o : rows)
                if (o != r)
                    others.append(QString::number(o + 1));
            v.failed[r][bcEmail] = true;
            v.reasons[r][bcEmail] =
                (others.size() == 1 ? QStringLiteral("The same e-mail address is in row ")
                                    : QStringLiteral("The same e-mail address is in rows ")) +
                others.join(QStringLiteral(", ")) + u'.';
        }
    }
    // ok is cleared if any cell of any row failed.
    for (const auto& failed : v.failed)
        for (bool f : failed)
            v.ok = v.ok && !f;
    return v;
}

} // namespace qs
