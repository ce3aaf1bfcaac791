#pragma once

// The bulk-guest grid's data without widgets: reading an import file,
// mapping its fields to grid columns, and turning grid rows into shares.

#include "portal/net/PortalRecords.h"

#include <QList>
#include <QString>

#include <array>

namespace qs {

struct TRecLineItem {
    QString Value;
};
using TRecLineItems = QList<TRecLineItem>;
struct TRecLine {
    TRecLineItems Items;
    int Number = 0; // the line's number in the file, counting from 1
};
using TRecLines = QList<TRecLine>;

// An import file is outside input: these bound what we read from one.
inline constexpr qint64 kMaxImportBytes = 10 * 1024 * 1024;
inline constexpr int kMaxImportLines = 50000;
inline constexpr int kMaxImportFields = 1000;

// Grid columns of the bulk-guest dialog.
enum BulkColumn : int { bcName = 0, bcEmail = 1, bcPassword = 2, bcFolder = 3, bcUpload = 4 };
inline constexpr int kBulkColumnCount = 5;
using BulkGuestRow = std::array<QString, kBulkColumnCount>;
using BulkGuestRows = QList<BulkGuestRow>;

// One line split at tabs when it holds one, otherwise at commas. Only the
// delimiter separates fields; a field that starts with a double quote may
// hold the delimiter, and a doubled quote inside it stands for one. The split
// stops after AMaxFields + 1 fields, so a line beyond the limit costs no more
// than one within it.
TRecLine SplitImportLine(const QString& ALine, int AMaxFields = kMaxImportFields);

enum class ImportError { None, Unreadable, TooLarge, TooManyLines, TooManyFields };

struct ImportResult {
    TRecLines lines;
    ImportError error = ImportError::None;
};

// The whole text trimmed, split into lines (CR LF, CR or LF), each line split
// into fields. Blank lines carry no guest and are left out.
ImportResult ParseImportText(const QString& AText);
// Reads the file (encoding from its byte-order mark, else UTF-8 when valid,
// else Windows-1252) and parses it; refuses files beyond the limits above.
ImportResult ReadImportFile(const QString& APath);
// What the user is told when an import is refused.
QString ImportErrorText(ImportError AError);

// The field chosen for each grid column: 0 for none, k for field k of a
// line (counting from 1), as the mapping lists number their entries.
struct ImportMapping {
    std::array<int, kBulkColumnCount> field{};
    bool useFirstRow = false;
    bool any() const;
};

// "Total Items": the lines less a header line when the first row is not used.
int ImportTotal(int ALineCount, bool AUseFirstRow);
// A data line that lacks a chosen field: it yields no row.
struct SkippedImportLine {
    int number = 0; // in the file, counting from 1
    int fields = 0; // what the line holds
    int needed = 0; // the highest field chosen
    bool operator==(const SkippedImportLine&) const = default;
};

struct ImportRows {
    BulkGuestRows rows;
    QList<SkippedImportLine> skipped;
};

// The grid rows an import yields: one per data line that holds every chosen
// field (at least one row, empty when no line did); the other lines are
// listed as skipped. No chosen field yields no rows.
ImportRows MapImportLines(const TRecLines& ALines, const ImportMapping& AMapping);
// What the user is told about skipped lines (the first few named).
QString SkippedLinesText(const QList<SkippedImportLine>& ASkipped);

// "True", "T" or "1" in any case.
bool IsUploadText(const QString& AText);

struct BulkValidation {
    TRecShares shares;                                    // one per row, failing rows included
    QList<std::array<bool, kBulkColumnCount>> failed;     // per row and column
    QList<std::array<QString, kBulkColumnCount>> reasons; // why a cell failed
    bool ok = true;
};

// Builds a share from each row, reading only the visible columns, and
// checks each cell. Two rows with the same e-mail (ignoring case) both fail
// on their e-mail cells, each naming the other rows (counting from 1).
BulkValidation ValidateBulkRows(const BulkGuestRows& ARows, bool APasswordVisible,
                                bool AFoldersVisible);

} // namespace qs
