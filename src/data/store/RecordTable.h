#pragma once

// Declarative record text: every record of the data model is described once
// as a table of fields, and one generic reader and writer turn it into the
// Key=Value lines of its block and back (on TMyDataUtils).
//
// Declaring a table (one per block; an older key map is simply a second table
// onto the same members):
//
//   const RecordTable<TRecUser>& userTable()
//   {
//       static const RecordTable<TRecUser> table{
//           {"ID", &TRecUser::ID},                        // int, default 0
//           {"Name", &TRecUser::Name},                    // QString, default ""
//           {"Width", &TRecX::Width, 640},                // fixed default
//           {"Height", &TRecX::Height,                    // default from the context
//            [](const DataModel* m) { return m ? m->ScaleByDpi(480) : 480; }},
//           {"Password", &TRecX::Password, {}, ffSecret}, // written empty, never read
//       };
//       return table;
//   }
//
// The kind of a field follows from its member's type: int, bool, QString,
// QDateTime or double. Fields are written in table order. Reading follows the
// suite's rules: keys without regard to case, the first matching line wins, a
// missing key, an empty value or one that does not parse gives the default
// (for a date-time an invalid default stands for "now"); Booleans read "0" as
// false, any other integer and "True" as true, "False" as false. Strings never
// carry a line break into the text (CR and LF become blanks). Numbers are
// written with "." as the decimal separator.
//
// Blocks: SectionText() cuts a block out of a whole text; its header matches
// only as a whole line, in the given letter case, so a value that merely
// contains "[Drawers]" never starts or cuts a block. ReadBlock()/WriteBlock()
// combine the two for the common case of a header and its keys.

#include "frame/MyDataUtils.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace qs {

class DataModel;

enum class FieldKind { Int, Bool, Str, DateTime, Double };

enum FieldFlag : unsigned {
    ffNone = 0,
    // The key is written with an empty value and never read from the text;
    // the value lives in the credential store.
    ffSecret = 1u << 0,
    // Read but never written (a key that another program maintains).
    ffNoWrite = 1u << 1,
    // Written but never read.
    ffNoRead = 1u << 2,
    // A date-time that is missing or does not parse stays unset (invalid),
    // never "now"; an unset one writes no line.
    ffUnsetDateTime = 1u << 3,
};

// A field's default: a fixed value, or a function of the context (such as the
// screen's DPI or the home folder). No default means 0, false, "" or, for a
// date-time, "now".
class FieldDefault {
public:
    FieldDefault() = default;
    FieldDefault(int v) : m_value(v) {}
    FieldDefault(bool v) : m_value(v) {}
    FieldDefault(double v) : m_value(v) {}
    FieldDefault(const char* v) : m_value(QString::fromUtf8(v)) {}
    FieldDefault(const QString& v) : m_value(v) {}
    FieldDefault(const QDateTime& v) : m_value(v) {}
    template <class F>
    requires std::invocable<const F&, const DataModel*> FieldDefault(F fn)
        : m_fn([fn = std::move(fn)](const DataModel* ctx) { return QVariant::fromValue(fn(ctx)); })
    {
    }

    QVariant value(const DataModel* ctx) const { return m_fn ? m_fn(ctx) : m_value; }

private:
    QVariant m_value;
    std::function<QVariant(const DataModel*)> m_fn;
};

template <class R> struct RecordField {
    using Member = std::variant<int R::*, bool R::*, QString R::*, QDateTime R::*, double R::*>;

    template <class T>
    RecordField(const char* k, T R::*m, FieldDefault d = {}, unsigned f = ffNone)
        : key(QString::fromLatin1(k)), member(m), def(std::move(d)), flags(f)
    {
    }

    FieldKind kind() const { return static_cast<FieldKind>(member.index()); }

    QString key;
    Member member;
    FieldDefault def;
    unsigned flags = ffNone;
};

template <class R> using RecordTable = std::vector<RecordField<R>>;

namespace recordtext {

// One field's value as read by the suite's rules, or its default.
void readValue(const TMyDataUtils& list, const QString& key, int& out, const QVariant& def);
void readValue(const TMyDataUtils& list, const QString& key, bool& out, const QVariant& def);
void readValue(const TMyDataUtils& list, const QString& key, QString& out, const QVariant& def);
void readValue(const TMyDataUtils& list, const QString& key, QDateTime& out, const QVariant& def);
void readValue(const TMyDataUtils& list, const QString& key, double& out, const QVariant& def);

void writeValue(TMyDataUtils& list, const QString& key, int v);
void writeValue(TMyDataUtils& list, const QString& key, bool v);
void writeValue(TMyDataUtils& list, const QString& key, const QString& v);
void writeValue(TMyDataUtils& list, const QString& key, const QDateTime& v);
void writeValue(TMyDataUtils& list, const QString& key, double v);

} // namespace recordtext

// Assigns every readable field of the table from the list's lines (value or
// default). Fields the table does not list keep their values.
template <class R>
void ReadRecord(const TMyDataUtils& list, R& rec, const RecordTable<R>& table,
                const DataModel* ctx = nullptr)
{
    for (const RecordField<R>& f : table) {
        if (f.flags & (ffSecret | ffNoRead))
            continue;
        std::visit(
            [&]<class T>(T R::*m) {
                if constexpr (std::is_same_v<T, QDateTime>) {
                    if (f.flags & ffUnsetDateTime) {
                        rec.*m = recordDateTimeFromText(list.value(f.key));
                        return;
                    }
                }
                recordtext::readValue(list, f.key, rec.*m, f.def.value(ctx));
            },
            f.member);
    }
}

// Appends one Key=Value line per writable field, in table order.
template <class R> void WriteRecord(TMyDataUtils& list, const R& rec, const RecordTable<R>& table)
{
    for (const RecordField<R>& f : table) {
        if (f.flags & ffNoWrite)
            continue;
        if (f.flags & ffSecret) {
            list.AddStr(f.key, QString());
            continue;
        }
        std::visit([&](auto m) { recordtext::writeValue(list, f.key, rec.*m); }, f.member);
    }
}

enum class SectionMode {
    Block,      // the lines after the header up to the next header line, trimmed
    Rest,       // everything after the header line, trimmed, never cut
    WithHeader, // the header, a line feed and the block; the header alone when missing
};

// The first line that, trimmed, equals header (case-sensitive).
qsizetype FindSectionLine(const QStringList& lines, const QString& header);
bool HasSection(const QString& text, const QString& header);
QString SectionText(const QString& text, const QString& header, SectionMode mode);
// A line that, trimmed, begins with "[" and ends with "]".
bool IsHeaderLine(QStringView line);
// The free text of a block without its lines that look like a header (each
// line ending in CR LF but the last): on the next read such a line would end
// the block early and could be taken for another block's header.
QString WithoutHeaderLines(const QString& text);

// The blocks of one text, split once: block(header) gives what
// SectionText(text, header, SectionMode::Block) gives, without splitting the
// text again, so a reader that looks up many headers stays linear.
class SectionIndex {
public:
    explicit SectionIndex(const QString& text);
    QString block(const QString& header) const;

private:
    QStringList m_lines;
    // Trimmed header line -> its first line and the next header line after it.
    QHash<QString, std::pair<qsizetype, qsizetype>> m_headers;
};
// "[" + name + "]".
inline QString HeaderOf(const QString& name)
{
    return u'[' + name + u']';
}

// Reads the block under header into rec. With isNew the record is reset to
// its zero state first; without it, fields the table does not list keep
// their values.
template <class R>
void ReadBlock(const QString& text, const QString& header, R& rec, const RecordTable<R>& table,
               bool isNew, const DataModel* ctx = nullptr)
{
    if (isNew)
        rec = R{};
    TMyDataUtils list;
    list.setText(SectionText(text, header, SectionMode::Block));
    ReadRecord(list, rec, table, ctx);
}

// The header line and one line per field, each ending with CR LF.
template <class R>
QString WriteBlock(const QString& header, const R& rec, const RecordTable<R>& table)
{
    TMyDataUtils list;
    list.append(header);
    WriteRecord(list, rec, table);
    return list.text();
}

} // namespace qs
