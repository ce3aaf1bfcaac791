// The practice-management export of a drawer folder: "$XLink$.xml" becomes
// "$QuillstackData$.txt" with the patient's PID segment. The XML file is the
// only copy of the patient's data, so it goes only once the text file is
// written and read back intact. Patient data is never logged.
#include "data/cabinets/HL7PID.h"
#include "data/store/DataUtils.h"

#include "frame/MyUtilsFiles.h"
#include "frame/TextFileEncoding.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <optional>

namespace qs {

namespace {

// The "Patient" child of the top-level "Demographic" element; none for
// malformed XML, for any document type declaration (entities stay out) or
// without that element.
std::optional<TRecHL7PID> readPatient(const QByteArray& AXml)
{
    // The reader takes the encoding from the byte-order mark or the XML
    // declaration, so the text is never forced through a code page first.
    QXmlStreamReader xml(AXml);
    int depth = 0;
    bool inDemographic = false;
    std::optional<TRecHL7PID> found;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return std::nullopt;
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1)
                inDemographic = xml.name() == QLatin1String("Demographic");
            else if (depth == 2 && inDemographic && !found &&
                     xml.name() == QLatin1String("Patient")) {
                const QXmlStreamAttributes a = xml.attributes();
                auto v = [&](const char* name) { return a.value(QLatin1String(name)).toString(); };
                TRecHL7PID r;
                r.ExternalID = v("ChartNumber");
                r.FirstName = v("FirstName");
                r.LastName = v("LastName");
                r.MiddleName = v("MiddleName");
                r.HomePhone = v("HomePhone");
                r.WorkPhone = v("WorkPhone");
                r.MaritalStatus = v("Marital");
                r.Address1 = v("Address1");
                r.Address2 = v("Address2");
                r.City = v("City");
                r.State = v("State");
                r.Zip = v("ZipCode");
                r.BirthDate = v("BirthDate");
                r.SSN = v("SSN");
                r.Gender = v("Sex");
                found = r;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return found;
}

// ANSI when it reads back as written, else UTF-16 with a byte-order mark
// (the suite's readers take the encoding from the mark): ANSI bytes that
// happen to form UTF-8 would read back as other characters.
QByteArray encodeDataText(const QString& AText)
{
    return text::encode(AText, encodingToWrite(AText, text::Encoding::Ansi));
}

bool writeVerified(const QString& APath, const QByteArray& ABytes)
{
    if (!saveFileAtomically(APath, ABytes))
        return false;
    QByteArray back;
    return TryLoadFileBytes(APath, back, ABytes.size()) && back == ABytes;
}

} // namespace

bool TDataUtils::XLinkXMLFileToQuillstackDataFile(const QString& ADrawerPath)
{
    const QString dir = QDir(ADrawerPath).filePath(kQuillstackDataFolder);
    const QString xmlPath = QDir(dir).filePath(kXLinkFileName);
    const QString dataPath = QDir(dir).filePath(kQuillstackDataFileName);
    if (!QFileInfo(xmlPath).isFile() || QFileInfo(dataPath).isFile())
        return false;
    QByteArray xml;
    if (!TryLoadFileBytes(xmlPath, xml, kItemFileMax))
        return false;
    const std::optional<TRecHL7PID> patient = readPatient(xml);
    if (!patient)
        return false;
    TMyDataUtils data;
    data.AddStr(QStringLiteral("HL7PID"), RecHL7PIDToHL7Value(*patient));
    if (!writeVerified(dataPath, encodeDataText(data.text())))
        return false;
    return QFile::remove(xmlPath);
}

} // namespace qs
