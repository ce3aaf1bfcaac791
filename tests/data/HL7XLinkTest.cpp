// The HL7 PID segment both ways, the patient record text, the XLink export
// of a drawer folder, and the forward-only query with bound values.
#include "data/cabinets/HL7PID.h"
#include "data/store/DBQuery.h"
#include "data/store/DataUtils.h"

#include "frame/MyDataUtils.h"
#include "frame/MyUtilsFiles.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>

namespace qs {
namespace {

// A record with only the two name parts set still comes out headed "PID", and the name sits in
// field 5. Every empty field after it is dropped, so nothing follows "Last^First".
TEST(HL7PID, BuildingASegment)
{
    TRecHL7PID r;
    r.LastName = QStringLiteral("Last");
    r.FirstName = QStringLiteral("First");
    EXPECT_EQ(TDataUtils::RecHL7PIDToHL7Value(r), QStringLiteral("PID|||||Last^First"));

    // Empty components inside stay; trailing blanks of the last field go.
    r.Suffix = QStringLiteral("Jr");
    r.City = QStringLiteral("Springfield");
    r.BirthDate = QStringLiteral("19800215");
    r.SSN = QStringLiteral("123 ");
    // Field 5 keeps the empty middle part between First and Jr. The birth date goes out in field 7
    // as given, without conversion. City is the third part of the address in field 11, and SSN
    // lands in field 19 with "123 " trimmed to "123".
    EXPECT_EQ(TDataUtils::RecHL7PIDToHL7Value(r),
              QStringLiteral("PID|||||Last^First^^Jr||19800215||||^^Springfield||||||||123"));
}

TEST(HL7PID, ReadingASegment)
{
    // Reading converts the field-7 date from YYYYMMDD to MM/DD/YYYY. It maps the sex code to a
    // word regardless of case, so "f" becomes "Female". It takes City and Zip from parts 3 and 5
    // of the address field.
    const TRecHL7PID r = TDataUtils::HL7ValueToRecHL7PID(
        QStringLiteral("PID|1|C42|||Doe^Jane^Q||19800215|f|||1 Main St^^Springfield^IL^62704"
                       "||555-1000|||S||AC9|123-45-6789|D123"));
    EXPECT_EQ(r.Segment, QStringLiteral("PID"));
    EXPECT_EQ(r.ExternalID, QStringLiteral("C42"));
    EXPECT_EQ(r.LastName, QStringLiteral("Doe"));
    EXPECT_EQ(r.FirstName, QStringLiteral("Jane"));
    EXPECT_EQ(r.MiddleName, QStringLiteral("Q"));
    EXPECT_TRUE(r.Suffix.isEmpty());
    EXPECT_EQ(r.BirthDate, QStringLiteral("02/15/1980"));
    EXPECT_EQ(r.Gender, QStringLiteral("Female"));
    EXPECT_EQ(r.City, QStringLiteral("Springfield"));
    EXPECT_EQ(r.Zip, QStringLiteral("62704"));
    EXPECT_EQ(r.HomePhone, QStringLiteral("555-1000"));
    EXPECT_EQ(r.MaritalStatus, QStringLiteral("S"));
    EXPECT_EQ(r.AccountNumber, QStringLiteral("AC9"));
    EXPECT_EQ(r.DriversLicence, QStringLiteral("D123"));

    struct Case {
        const char* birth;
        const char* gender;
        const char* wantBirth;
        const char* wantGender;
    };
    // A 7-digit date and one already in slashed form pass through unchanged, and an empty date
    // stays empty. Only recognised sex codes become words, so "U" stays "U".
    for (const Case& c :
         {Case{"1980021", "m", "1980021", "Male"}, Case{"02/15/1980", "U", "02/15/1980", "U"},
          Case{"", "F", "", "Female"}}) {
        const TRecHL7PID g = TDataUtils::HL7ValueToRecHL7PID(
            QStringLiteral("PID|||||X||%1|%2")
                .arg(QLatin1String(c.birth), QLatin1String(c.gender)));
        EXPECT_EQ(g.BirthDate, QLatin1String(c.wantBirth));
        EXPECT_EQ(g.Gender, QLatin1String(c.wantGender));
    }

    // The segment name is matched case-sensitively: "pid" gives a default record, just as an empty
    // string does.
    EXPECT_EQ(TDataUtils::HL7ValueToRecHL7PID(QStringLiteral("pid|||||Doe^Jane")), TRecHL7PID{});
    EXPECT_EQ(TDataUtils::HL7ValueToRecHL7PID(QString()), TRecHL7PID{});
}

TEST(HL7PID, QuotingKeepsSeparatorsAndQuotes)
{
    TRecHL7PID r;
    // Reading sets Segment to "PID", so it must be set here too for the round trip at the end to
    // compare equal.
    r.Segment = QStringLiteral("PID");
    r.ExternalID = QStringLiteral("A|B");
    r.LastName = QStringLiteral("O\"Neil^Smith");
    r.FirstName = QStringLiteral("Ann|Marie");
    r.Address1 = QStringLiteral("Flat \"2\"");
    r.City = QStringLiteral("Town");
    r.Religion = QStringLiteral("\"quoted\"");
    const QString segment = TDataUtils::RecHL7PIDToHL7Value(r);
    // A value holding a separator is written inside double quotes. Quotes already in values
    // survive, so parsing gives back the exact record.
    EXPECT_TRUE(segment.startsWith(QStringLiteral("PID||\"A|B\"|")));
    EXPECT_EQ(TDataUtils::HL7ValueToRecHL7PID(segment), r);
}

TEST(HL7PID, RecordText)
{
    TRecHL7PID r;
    r.Segment = QStringLiteral("PID");
    r.LastName = QStringLiteral("Doe");
    r.DriversLicence = QStringLiteral("D1");
    const QString text = TDataUtils::RecHL7PIDToText(r);
    // The text is an INI section with CRLF line ends. Every field is written in order from Segment
    // to DriversLicence, and empty fields are written as "Key=".
    EXPECT_TRUE(text.startsWith(QStringLiteral("[HL7PID]\r\nSegment=PID\r\nSetID=\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("DriversLicence=D1\r\n")));
    TRecHL7PID back;
    back.SSN = QStringLiteral("cleared");
    // SSN was "cleared" beforehand; it comes back empty because the text carries an empty "SSN="
    // line.
    TDataUtils::TextToRecHL7PID(text, back, true);
    EXPECT_EQ(back, r);

    // Without the head the whole text is read; every field is set.
    TRecHL7PID plain;
    plain.City = QStringLiteral("gone");
    TDataUtils::TextToRecHL7PID(QStringLiteral("LastName=Roe\r\nFirstName=Rita"), plain, false);
    EXPECT_EQ(plain.LastName, QStringLiteral("Roe"));
    EXPECT_TRUE(plain.City.isEmpty());
}

// Each test gets a drawer folder with the data subfolder inside it, plus the paths of the XLink
// XML and the data file the export writes.
class XLinkExport : public testing::Test {
protected:
    void SetUp() override
    {
        drawer = test::tempPath(QStringLiteral("drawer"));
        dir = drawer + u'/' + kQuillstackDataFolder;
        QDir().mkpath(dir);
        xml = dir + u'/' + kXLinkFileName;
        data = dir + u'/' + kQuillstackDataFileName;
    }

    void writeXml(const QByteArray& bytes) { test::writeFile(xml, bytes); }

    // Parses the data file as key=value text and returns its HL7PID value, which holds the built
    // segment.
    QString hl7Value() const
    {
        QString text;
        EXPECT_TRUE(TryLoadTextFile(data, text));
        TMyDataUtils list;
        list.setText(text);
        return list.value(QStringLiteral("HL7PID"));
    }

    QString drawer, dir, xml, data;
};

TEST_F(XLinkExport, PatientBecomesTheDataFile)
{
    writeXml(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Demographic><Patient ChartNumber=\"C42\" FirstName=\"Zoë\" "
                       "LastName=\"Ångström\" MiddleName=\"Q\" HomePhone=\"555-1\" "
                       "Marital=\"M\" Address1=\"1 Main St\" City=\"Springfield\" State=\"IL\" "
                       "ZipCode=\"62704\" BirthDate=\"19800215\" SSN=\"123-45-6789\" Sex=\"F\" "
                       "Unknown=\"x\"/></Demographic>")
            .toUtf8());
    // Attributes are mapped onto PID fields: ChartNumber goes to field 2, and Sex "F" stays "F"
    // rather than "Female". The unknown attribute is ignored. On success the XML file is removed.
    ASSERT_TRUE(TDataUtils::XLinkXMLFileToQuillstackDataFile(drawer));
    EXPECT_FALSE(QFileInfo::exists(xml));
    EXPECT_NE(test::readFile(data).left(2), QByteArray("\xFF\xFE")) << "ANSI holds every character";
    EXPECT_EQ(hl7Value(),
              QStringLiteral("PID||C42|||Ångström^Zoë^Q||19800215|F|||"
                             "1 Main St^^Springfield^IL^62704||555-1|||M|||123-45-6789"));

    // A data file already there: nothing more happens.
    writeXml("<Demographic><Patient LastName=\"Other\"/></Demographic>");
    // A data file already present makes the export return false. It leaves both the XML and the
    // earlier data file untouched.
    EXPECT_FALSE(TDataUtils::XLinkXMLFileToQuillstackDataFile(drawer));
    EXPECT_TRUE(QFileInfo::exists(xml));
    EXPECT_TRUE(hl7Value().contains(QStringLiteral("Ångström")));
}

TEST_F(XLinkExport, TextOutsideTheCodePageIsKept)
{
    // UTF-16 XML, decoded by the reader from its byte-order mark.
    const QString doc =
        QStringLiteral("<?xml version=\"1.0\"?><Demographic>"
                       "<Patient LastName=\"東京\" FirstName=\"Ωmega\"/></Demographic>");
    // A name outside the code page makes the writer switch to UTF-16LE, which begins with the FF
    // FE byte-order mark.
    writeXml(text::encode(doc, text::Encoding::Utf16LE));
    ASSERT_TRUE(TDataUtils::XLinkXMLFileToQuillstackDataFile(drawer));
    EXPECT_EQ(test::readFile(data).left(2), QByteArray("\xFF\xFE"));
    EXPECT_EQ(hl7Value(), QStringLiteral("PID|||||東京^Ωmega"));

    // Windows-1252 holds "JÃ©rÃ´me", but its bytes form UTF-8 and would read
    // back as "Jérôme": the same mark keeps it.
    QFile::remove(data);
    writeXml(
        QStringLiteral("<Demographic><Patient LastName=\"JÃ©rÃ´me\"/></Demographic>").toUtf8());
    ASSERT_TRUE(TDataUtils::XLinkXMLFileToQuillstackDataFile(drawer));
    EXPECT_EQ(test::readFile(data).left(2), QByteArray("\xFF\xFE"));
    EXPECT_EQ(hl7Value(), QStringLiteral("PID|||||JÃ©rÃ´me"));
}

// In every refused case the return is false, the XML keeps its exact bytes and no data file
// appears. This covers a Patient that is not a direct child of Demographic and a DOCTYPE declaring
// entities.
TEST_F(XLinkExport, NothingIsLostWhenTheExportCannotBeUsed)
{
    struct Case {
        const char* what;
        QByteArray xml;
    };
    const QList<Case> cases{
        {"no Patient", "<Demographic><Visit Date=\"1\"/></Demographic>"},
        {"Patient not under Demographic", "<Export><Patient LastName=\"Doe\"/></Export>"},
        {"malformed", "<Demographic><Patient LastName=\"Doe\"></Demographic>"},
        {"entity declarations",
         "<?xml version=\"1.0\"?><!DOCTYPE Demographic [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<Demographic><Patient LastName=\"&x;\"/></Demographic>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeXml(c.xml);
        EXPECT_FALSE(TDataUtils::XLinkXMLFileToQuillstackDataFile(drawer));
        EXPECT_EQ(test::readFile(xml), c.xml);
        EXPECT_FALSE(QFileInfo::exists(data));
    }

    // The data file cannot be written (a folder holds its name): the XML stays.
    writeXml("<Demographic><Patient LastName=\"Doe\"/></Demographic>");
    // A folder at the data file's path makes the write fail. The XML must only be removed after a
    // successful write.
    QDir().mkpath(data);
    EXPECT_FALSE(TDataUtils::XLinkXMLFileToQuillstackDataFile(drawer));
    EXPECT_TRUE(QFileInfo(xml).isFile());

    // A drawer with no data folder and no XML just yields false.
    EXPECT_FALSE(
        TDataUtils::XLinkXMLFileToQuillstackDataFile(test::tempPath(QStringLiteral("empty"))));
}

TEST(DBQuery, ForwardOnlyWithBoundValues)
{
    const QString conn = QStringLiteral("dbquery-test");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        TMyDBQuery create(db);
        ASSERT_TRUE(create.Prepare(
            QStringLiteral("CREATE TABLE Items (itmID INTEGER PRIMARY KEY, itmTypeID INTEGER, "
                           "itmStatusID INTEGER, "
                           "itmTagID INTEGER, itmName TEXT, itmText TEXT, itmTextEx TEXT)")));
        ASSERT_TRUE(create.FastOpen());

        const QString hostile = QStringLiteral("O'Brien'); DROP TABLE Items; --");
        TMyDBQuery insert(db);
        ASSERT_TRUE(insert.Prepare(
            QStringLiteral("INSERT INTO Items (itmTypeID, itmStatusID, itmTagID, itmName, itmText) "
                           "VALUES (:type, 0, 0, :name, :text)")));
        // One prepared INSERT is rebound and executed for each row. The hostile name is bound as a
        // value, so it is stored verbatim and the table survives for the SELECT below.
        for (const QString& name : {hostile, QStringLiteral("Second")}) {
            insert.Bind(QStringLiteral(":type"), 5);
            insert.Bind(QStringLiteral(":name"), name);
            insert.Bind(QStringLiteral(":text"), QStringLiteral("[ScanJob]\r\nName=") + name);
            ASSERT_TRUE(insert.FastOpen()) << insert.lastError().text().toStdString();
        }

        TMyDBQuery select(db);
        // Queries are forward-only from construction, before any Prepare.
        EXPECT_TRUE(select.isForwardOnly());
        ASSERT_TRUE(select.Prepare(QStringLiteral("SELECT * FROM Items WHERE itmName = :name")));
        select.Bind(QStringLiteral(":name"), hostile);
        ASSERT_TRUE(select.FastOpen());
        ASSERT_TRUE(select.next());
        EXPECT_EQ(select.FieldByName(QStringLiteral("itmName")).toString(), hostile);
        const TRecItem item = TDataUtils::QueryToRecItem(select);
        // The first row inserted into a fresh table gets rowid 1.
        EXPECT_EQ(item.ID, 1);
        TRecScanJob scan;
        TDataUtils::RecItemToRecScanJob(item, scan);
        EXPECT_EQ(scan.Name, hostile);
        // The item text carries only Name, so DPI 2 is the conversion's value for a missing key.
        EXPECT_EQ(scan.DPI, 2);
        EXPECT_FALSE(select.FieldByName(QStringLiteral("noSuchColumn")).isValid());
        EXPECT_FALSE(select.next());

        TMyDBQuery bad(db);
        // SQLite may reject the missing table at Prepare or at FastOpen; the && accepts a failure
        // at either step.
        EXPECT_FALSE(bad.Prepare(QStringLiteral("SELECT * FROM Missing")) && bad.FastOpen());
    }
    QSqlDatabase::removeDatabase(conn);
}

} // namespace
} // namespace qs
