#pragma once

#include <QString>

// A patient's demographic data as the PID segment of an HL7 version 2
// message carries it, for drawer folders that hold a patient's documents.
// Patient data is personal: nothing here logs it.
namespace qs {

struct TRecHL7PID {
    QString Segment; // "PID"
    QString SetID;
    QString ExternalID;
    QString InternalID;
    QString AlternateID;
    QString LastName;
    QString FirstName;
    QString MiddleName;
    QString Suffix;
    QString MothersMaidenName;
    QString BirthDate;
    QString Gender;
    QString Alias;
    QString Race;
    QString Address1;
    QString Address2;
    QString City;
    QString State;
    QString Zip;
    QString Country;
    QString CountryCode;
    QString HomePhone;
    QString WorkPhone;
    QString Language;
    QString MaritalStatus;
    QString Religion;
    QString AccountNumber;
    QString SSN;
    QString DriversLicence;

    bool operator==(const TRecHL7PID&) const = default;
};

// The export folder of a drawer and its two files.
inline const QString kQuillstackDataFolder = QStringLiteral("$QuillstackData$");
inline const QString kXLinkFileName = QStringLiteral("$XLink$.xml");
inline const QString kQuillstackDataFileName = QStringLiteral("$QuillstackData$.txt");

} // namespace qs
