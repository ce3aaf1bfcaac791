// The HL7 PID segment and the record text of a patient's data.
#include "data/cabinets/HL7PID.h"
#include "data/store/DataUtils.h"

namespace qs {

namespace {

const QString kHL7PIDHeader = QStringLiteral("[HL7PID]");

// Built once, on first use. The same key-to-member table serves WriteBlock and ReadRecord, so a
// key renamed here changes both the text that is written and the text that can be read back.
const RecordTable<TRecHL7PID>& hl7Table()
{
    using H = TRecHL7PID;
    static const RecordTable<H> t{
        {"Segment", &H::Segment},
        {"SetID", &H::SetID},
        {"ExternalID", &H::ExternalID},
        {"InternalID", &H::InternalID},
        {"AlternateID", &H::AlternateID},
        {"LastName", &H::LastName},
        {"FirstName", &H::FirstName},
        {"MiddleName", &H::MiddleName},
        {"Suffix", &H::Suffix},
        {"MothersMaidenName", &H::MothersMaidenName},
        {"BirthDate", &H::BirthDate},
        {"Gender", &H::Gender},
        {"Alias", &H::Alias},
        {"Race", &H::Race},
        {"Address1", &H::Address1},
        {"Address2", &H::Address2},
        {"City", &H::City},
        {"State", &H::State},
        {"Zip", &H::Zip},
        {"Country", &H::Country},
        {"CountryCode", &H::CountryCode},
        {"HomePhone", &H::HomePhone},
        {"WorkPhone", &H::WorkPhone},
        {"Language", &H::Language},
        {"MaritalStatus", &H::MaritalStatus},
        {"Religion", &H::Religion},
        {"AccountNumber", &H::AccountNumber},
        {"SSN", &H::SSN},
        {"DriversLicence", &H::DriversLicence},
    };
    return t;
}

// In double quotes, inner ones doubled, when it holds ASep or a quote.
QString quoted(const QString& AValue, QChar ASep)
{
    // Example: with separator '^', "a^b" becomes "\"a^b\"", and a value holding a quote, such as
    // say "x", becomes "say ""x""" inside outer quotes.
    if (!AValue.contains(ASep) && !AValue.contains(u'"'))
        return AValue;
    return u'"' + QString(AValue).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// Joins the parts, each quoted as needed, without the trailing empty ones;
// trailing blanks of the last part go with them.
QString joinParts(QList<QString> AParts, QChar ASep)
{
    // Example: {"Doe","John","",""} joins to "Doe^John", while empty parts in the middle stay, so
    // {"Doe","","A"} gives "Doe^^A".
    while (!AParts.isEmpty() && AParts.last().trimmed().isEmpty())
        AParts.removeLast();
    QString joined;
    for (qsizetype i = 0; i < AParts.size(); ++i) {
        if (i > 0)
            joined += ASep;
        QString part = AParts[i];
        // Only the last part that remains loses its trailing spaces; the earlier parts keep
        // theirs.
        if (i == AParts.size() - 1) {
            while (part.endsWith(u' '))
                part.chop(1);
        }
        joined += quoted(part, ASep);
    }
    return joined;
}

// Splits at ASep; a part that begins with a double quote runs to its closing
// quote (doubled quotes standing for one) and may hold ASep.
QStringList splitQuoted(const QString& AText, QChar ASep)
{
    QStringList parts;
    QString part;
    // A quote opens a quoted part only as the first character of that part. A quote anywhere later
    // is kept as an ordinary character.
    bool atStart = true;
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = AText[i];
        if (c == ASep) {
            parts.append(part);
            part.clear();
            atStart = true;
            ++i;
            continue;
        }
        if (atStart && c == u'"') {
            for (++i; i < n; ++i) {
                if (AText[i] != u'"') {
                    part += AText[i];
                } else if (i + 1 < n && AText[i + 1] == u'"') {
                    part += u'"';
                    ++i;
                } else {
                    // The closing quote is consumed. Characters after it, up to the separator, are
                    // added as they stand; for example "\"a\"b|c" splits into "ab" and "c".
                    ++i;
                    break;
                }
            }
            atStart = false;
            continue;
        }
        atStart = false;
        part += c;
        ++i;
    }
    // The last part is always appended, so "" gives one empty part and "a|" gives "a" and "".
    parts.append(part);
    return parts;
}

QString at(const QStringList& AList, qsizetype AIndex)
{
    // Indexes past the end read as empty, so a short segment fills only the fields it has.
    return AIndex < AList.size() ? AList[AIndex] : QString();
}

} // namespace

QString TDataUtils::RecHL7PIDToText(const TRecHL7PID& R)
{
    return WriteBlock(kHL7PIDHeader, R, hl7Table());
}

void TDataUtils::TextToRecHL7PID(const QString& AText, TRecHL7PID& R, bool isNew)
{
    // Without isNew, R keeps its current values as the starting point.
    if (isNew)
        R = TRecHL7PID{};
    QString block = SectionText(AText, kHL7PIDHeader, SectionMode::Block);
    // Text without an [HL7PID] section is read whole as the block.
    if (block.isEmpty())
        block = AText;
    TMyDataUtils list;
    list.setText(block);
    ReadRecord(list, R, hl7Table());
}

QString TDataUtils::RecHL7PIDToHL7Value(const TRecHL7PID& R)
{
    // The name and the address are joined with '^' and then quoted as a single field at the '|'
    // level, which HL7ValueToRecHL7PID reverses by splitting first at '|' and then at '^'.
    const QString name = joinParts({R.LastName, R.FirstName, R.MiddleName, R.Suffix}, u'^');
    const QString address =
        joinParts({R.Address1, R.Address2, R.City, R.State, R.Zip, R.Country}, u'^');
    // The composite fields are joined already; quoting at the field level
    // keeps their carets and quotes intact.
    return joinParts({QStringLiteral("PID"),
                      R.SetID,
                      R.ExternalID,
                      R.InternalID,
                      R.AlternateID,
                      name,
                      R.MothersMaidenName,
                      R.BirthDate,
                      R.Gender,
                      R.Alias,
                      R.Race,
                      address,
                      R.CountryCode,
                      R.HomePhone,
                      R.WorkPhone,
                      R.Language,
                      R.MaritalStatus,
                      R.Religion,
                      R.AccountNumber,
                      R.SSN,
                      R.DriversLicence},
                     u'|');
}

TRecHL7PID TDataUtils::HL7ValueToRecHL7PID(const QString& AText)
{
    TRecHL7PID r;
    // Text not starting with "PID" gives an all-empty record, including Segment.
    if (!AText.startsWith(QStringLiteral("PID")))
        return r;
    // Field 0 is the segment name, so field n of the segment lands at index n.
    const QStringList f = splitQuoted(AText, u'|');
    r.Segment = at(f, 0);
    r.SetID = at(f, 1);
    r.ExternalID = at(f, 2);
    r.InternalID = at(f, 3);
    r.AlternateID = at(f, 4);
    const QStringList name = splitQuoted(at(f, 5), u'^');
    r.LastName = at(name, 0);
    r.FirstName = at(name, 1);
    r.MiddleName = at(name, 2);
    r.Suffix = at(name, 3);
    r.MothersMaidenName = at(f, 6);
    r.BirthDate = at(f, 7);
    r.Gender = at(f, 8);
    r.Alias = at(f, 9);
    r.Race = at(f, 10);
    const QStringList address = splitQuoted(at(f, 11), u'^');
    r.Address1 = at(address, 0);
    r.Address2 = at(address, 1);
    r.City = at(address, 2);
    r.State = at(address, 3);
    r.Zip = at(address, 4);
    r.Country = at(address, 5);
    r.CountryCode = at(f, 12);
    r.HomePhone = at(f, 13);
    r.WorkPhone = at(f, 14);
    r.Language = at(f, 15);
    r.MaritalStatus = at(f, 16);
    r.Religion = at(f, 17);
    r.AccountNumber = at(f, 18);
    r.SSN = at(f, 19);
    r.DriversLicence = at(f, 20);
    // YYYYMMDD becomes MM/DD/YYYY; M and F become words.
    if (r.BirthDate.size() == 8)
        r.BirthDate = QStringLiteral("%1/%2/%3")
                          .arg(r.BirthDate.mid(4, 2), r.BirthDate.mid(6, 2), r.BirthDate.left(4));
    // The match ignores case, and codes other than M and F stay unchanged.
    if (r.Gender.compare(QStringLiteral("M"), Qt::CaseInsensitive) == 0)
        r.Gender = QStringLiteral("Male");
    else if (r.Gender.compare(QStringLiteral("F"), Qt::CaseInsensitive) == 0)
        r.Gender = QStringLiteral("Female");
    return r;
}

} // namespace qs
