// Naming-text routines, job defaults and extension tests, and destination
// folders and paths, including hostile field values.
#include "NamingFixture.h"

#include "data/jobs/ConvertJobRecord.h"
#include "data/jobs/Destinations.h"
#include "data/naming/NamingText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace qs {
namespace {

using test::tempPath;
using test::writeFile;

TEST(NamingText, TokensAndParts)
{
    const QString exp = QStringLiteral("«DATE yyyy» Invoice «INC 3».pdf");
    // Each «…» token is dropped together with its content, while the blanks around it stay, which
    // leaves the leading space and the one before .pdf.
    EXPECT_EQ(RemoveNamingTokens(exp), QStringLiteral(" Invoice .pdf"));
    const QString path = QStringLiteral("/out/«FOLDER Parent 1»/Sub\\«DATE yyyy» Inv.v2.PDF");
    // The folder part runs up to the last separator of either kind, here the backslash, and loses
    // its tokens, so «FOLDER Parent 1» leaves an empty segment between two slashes.
    EXPECT_EQ(ExpressionFolderPart(path), QStringLiteral("/out//Sub\\"));
    // Only the text after the last dot counts as the extension, so the .v2 stays in the name, and
    // the extension keeps its upper case.
    EXPECT_EQ(ExpressionExtPart(path), QStringLiteral(".PDF"));
    // A dot inside a folder name gives no extension, because the name after the last separator has
    // no dot.
    EXPECT_EQ(ExpressionExtPart(QStringLiteral("/out.d/name")), QString());
    // The file name part keeps its tokens but loses both the folder and the extension.
    EXPECT_EQ(ExpressionFileNamePart(QStringLiteral("/Out/«DATE yyyy» Inv.pdf")),
              QStringLiteral("«DATE yyyy» Inv"));
    // These token checks ignore case: «barcode 1», «Zone …» and «REGEX2 x» are all found.
    EXPECT_TRUE(HasBarCodeToken(QStringLiteral("x «barcode 1»")));
    EXPECT_TRUE(HasZoneToken(QStringLiteral("«Zone 1,2,3,4»")));
    EXPECT_TRUE(HasRegexToken(QStringLiteral("«REGEX2 x»")));
    // BARCODE outside the «» marks is plain text, and «ORIGINAL Name» is not one of the special
    // tokens, so neither counts.
    EXPECT_FALSE(HasSpecialNamingToken(QStringLiteral("BARCODE «ORIGINAL Name»")));
    // Zone text is the four coordinates joined by commas. A fifth value of 1 adds nothing, 3 adds
    // " P3", and negative coordinates pass through as they are.
    EXPECT_EQ(ZoneFieldText(TRecNamingZone{10, 20, 300, 400, 1}), QStringLiteral("10,20,300,400"));
    EXPECT_EQ(ZoneFieldText(TRecNamingZone{-1, 0, 5, 6, 3}), QStringLiteral("-1,0,5,6 P3"));
    // The same suffix rule holds for barcode text: a second argument of 1 gives "2", and 4 gives
    // "2 P4".
    EXPECT_EQ(BarCodeFieldText(2, 1), QStringLiteral("2"));
    EXPECT_EQ(BarCodeFieldText(2, 4), QStringLiteral("2 P4"));
}

TEST(ConvertJobDefaults, DefaultsAndExtensions)
{
    TRecConvertJob job;
    job.Name = QStringLiteral("left over");
    // The name set just before is cleared, so the call resets the record instead of merging into
    // it.
    InitRecConvertJob(job);
    EXPECT_TRUE(job.Name.isEmpty());
    EXPECT_TRUE(job.Enabled && job.Recurse && job.KeepSubFolders && job.EmbedText &&
                job.Separators);
    EXPECT_EQ(job.SourceFileExts, QStringLiteral("PDF,TIF,TIFF"));
    EXPECT_EQ(job.Engine, 4);
    EXPECT_EQ(job.Timeout, 120);
    EXPECT_EQ(job.PDFCompressJPEG, 75);
    TRecConvertJob def;
    // The default job differs from a fresh one: separators off, JobID 1, the fixed #DEFAULT# name,
    // and backup skipped.
    InitDefaultRecConvertJob(def);
    EXPECT_FALSE(def.Separators);
    EXPECT_EQ(def.JobID, 1);
    EXPECT_EQ(def.Name, QStringLiteral("#DEFAULT#"));
    EXPECT_TRUE(def.SkipBackup);

    struct ExtCase {
        const char* list;
        const char* ext;
        bool accepted;
    };
    // Matching ignores case and an optional leading dot, and trims blanks after commas. Only whole
    // entries match, so XPDF does not accept PDF. An empty extension or a lone dot never matches,
    // even when the list holds an empty entry.
    const ExtCase cases[] = {
        {"PDF,TIF,TIFF", ".tif", true}, {"PDF,TIF,TIFF", ".Tiff", true},
        {"PDF,TIF,TIFF", "pdf", true},  {"PDF,TIF,TIFF", ".jpg", false},
        {"XPDF,TIF", "PDF", false},     {"PDF, TIF", "tif", true},
        {"PDF,TIF", "", false},         {"PDF,,TIF", ".", false},
    };
    for (const ExtCase& c : cases) {
        job.SourceFileExts = QString::fromLatin1(c.list);
        // The list and the extension are streamed into the failure text so that a failing row can
        // be told apart.
        EXPECT_EQ(JobAcceptsExtension(job, QString::fromLatin1(c.ext)), c.accepted)
            << c.list << " " << c.ext;
    }
    // Two jobs share an extension when an entry of one list matches an entry of the other
    // regardless of case. TIF and TIFF are different entries.
    TRecConvertJob other;
    job.SourceFileExts = QStringLiteral("JPG,TIF");
    other.SourceFileExts = QStringLiteral("PDF,TIFF");
    EXPECT_FALSE(JobsShareExtension(job, other));
    other.SourceFileExts = QStringLiteral("tif");
    EXPECT_TRUE(JobsShareExtension(job, other));
}

// Fixture for the destination tests: `in` is the temporary In folder, under which writeFile places
// the input files.
class Destinations : public testing::Test {
protected:
    test::NamingModel m;
    QString in = tempPath(QStringLiteral("In"));
};

TEST_F(Destinations, TextToDestination)
{
    TRecDestination d;
    // Delete is set first so the call is seen to clear it.
    d.Delete = true;
    // The tokens leave the folder part as "/out//". Because that folder held a token, the whole
    // path minus its extension is kept as the name expression.
    TextToDestination(QStringLiteral("/out/«DATE yyyy»/Scan «INC 2».tif"), d);
    EXPECT_FALSE(d.Delete);
    EXPECT_EQ(d.FileTypeID, 1);
    EXPECT_EQ(d.MainDir, QStringLiteral("/out//"));
    EXPECT_EQ(d.FileNameExp, QStringLiteral("/out/«DATE yyyy»/Scan «INC 2»"));
    // With no token in the folder, the name expression is only the file name and MainDir takes the
    // folder as written.
    TextToDestination(QStringLiteral("/out/«ORIGINAL Name».txt"), d);
    EXPECT_EQ(d.FileTypeID, 9);
    EXPECT_EQ(d.MainDir, QStringLiteral("/out/"));
    EXPECT_EQ(d.FileNameExp, QStringLiteral("«ORIGINAL Name»"));
    // Text with no extension gives type 8.
    TextToDestination(QStringLiteral("name"), d);
    EXPECT_EQ(d.FileTypeID, 8);
    TRecDestinations list;
    // AddDestination appends in call order, so the first entry is d with type 8 and the default
    // record follows it.
    AddDestination(list, d);
    AddDestination(list, TRecDestination{});
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].FileTypeID, 8);
    // Type 22 maps to .eml, while 23 has no extension and gives an empty string.
    EXPECT_EQ(DestinationExtension(22), QStringLiteral(".eml"));
    EXPECT_EQ(DestinationExtension(23), QString());
}

TEST_F(Destinations, ResolveFolders)
{
    // The input lies two levels down, in In/2017/May, so relative destinations resolve below that
    // folder.
    const QString input = writeFile(QStringLiteral("In/2017/May/a.pdf"), "x");
    const QString out = tempPath(QStringLiteral("Out"));
    // Relative: below the input's folder, created, unless the check asks not to.
    EXPECT_EQ(ResolveDestinationFolder(input, QStringLiteral("Sub\\Deeper"), {}, false),
              in + QStringLiteral("/2017/May/Sub/Deeper/"));
    // Passing false as the last argument resolved the path without creating the folder.
    EXPECT_FALSE(QFileInfo::exists(in + QStringLiteral("/2017/May/Sub")));
    EXPECT_EQ(ResolveDestinationFolder(input, QStringLiteral("Rel/"), {}),
              in + QStringLiteral("/2017/May/Rel/"));
    EXPECT_TRUE(QFileInfo(in + QStringLiteral("/2017/May/Rel")).isDir());
    // A blank relative folder resolves to the input's own folder.
    EXPECT_EQ(ResolveDestinationFolder(input, QStringLiteral("  "), {}),
              in + QStringLiteral("/2017/May/"));
    // Leading out of the input's folder is refused.
    EXPECT_EQ(ResolveDestinationFolder(input, QStringLiteral("../../x"), {}), QString());
    // Backslashes count as separators when climbing: a\..\..\x ends one level above the input's
    // folder and is refused.
    EXPECT_EQ(ResolveDestinationFolder(input, QStringLiteral("a\\..\\..\\x"), {}), QString());
    // Mirroring below a base folder.
    EXPECT_EQ(ResolveDestinationFolder(input, out, in), out + QStringLiteral("/2017/May/"));
    // A file name in the destination is kept after the mirrored folders.
    EXPECT_EQ(ResolveDestinationFolder(input, out + QStringLiteral("/a.pdf"), in),
              out + QStringLiteral("/2017/May/a.pdf"));
    // A base that does not contain the input gives no mirroring, and out comes back as given,
    // without a trailing slash.
    EXPECT_EQ(ResolveDestinationFolder(input, out, tempPath(QStringLiteral("Elsewhere"))), out);
    // When the base is the input's own folder, the relative part is empty and out is returned
    // unchanged.
    EXPECT_EQ(ResolveDestinationFolder(input, out, in + QStringLiteral("/2017/May")), out);
    EXPECT_EQ(ResolveDestinationFolder(input, out, in + QStringLiteral("/missing")), out);
}

TEST_F(Destinations, PathsWithNamingAndNumberedAlternatives)
{
    const QString input = writeFile(QStringLiteral("In/Scan 7.pdf"), "x");
    const QString out = tempPath(QStringLiteral("Out"));
    // A numbered file already exists in the year folder, so the counter has to move past it.
    writeFile(QStringLiteral("Out/2026/Invoice 01.pdf"), "x");
    QString path;

    TRecDestination d;
    d.MainDir = out;
    // Type 7 gives the .pdf extension seen in the paths below.
    d.FileTypeID = 7;
    d.FileNameExp = QStringLiteral("«ORIGINAL Name»");
    // With no folder expression and only «ORIGINAL Name», the result is the input's base name in
    // MainDir.
    ASSERT_TRUE(GetDestinationPath(input, d, false, path, {}, nullptr, true, m.model.get()));
    EXPECT_EQ(path, out + QStringLiteral("/Scan 7.pdf"));

    d.FolderNameExp = QStringLiteral("«DATE yyyy»");
    d.FileNameExp = QStringLiteral("Invoice ");
    d.FileNameInc = 2;
    QStringList alternatives;
    ASSERT_TRUE(GetDestinationPath(input, d, false, path, {}, &alternatives, true, m.model.get()));
    // «DATE yyyy» gives 2026 from the fixture's model. Invoice 01.pdf already exists there, and
    // the chosen name is Invoice 02.pdf.
    EXPECT_EQ(path, out + QStringLiteral("/2026/Invoice 02.pdf"));
    // The alternatives list holds 1000 numbered candidates. It starts with the chosen path and
    // counts up by one.
    ASSERT_EQ(alternatives.size(), 1000);
    EXPECT_EQ(alternatives[0], out + QStringLiteral("/2026/Invoice 02.pdf"));
    EXPECT_EQ(alternatives[1], out + QStringLiteral("/2026/Invoice 03.pdf"));
    // When the third argument is true, the folder and file expressions are ignored and the input's
    // name is used directly below MainDir.
    ASSERT_TRUE(GetDestinationPath(input, d, true, path, {}, nullptr, true, m.model.get()));
    EXPECT_EQ(path, out + QStringLiteral("/Scan 7.pdf"));

    // No file expression: the input's name with the destination's extension.
    d.FileNameExp.clear();
    d.FileNameInc = 0;
    // A backslash in the folder expression makes nested folders, here the year and then the month.
    d.FolderNameExp = QStringLiteral("«DATE yyyy»\\«DATE mm»");
    ASSERT_TRUE(GetDestinationPath(input, d, false, path, {}, nullptr, true, m.model.get()));
    EXPECT_EQ(path, out + QStringLiteral("/2026/03/Scan 7.pdf"));
}

TEST_F(Destinations, HostileFieldValuesNeverLeaveTheFolder)
{
    const QString input = writeFile(QStringLiteral("In/a.pdf"), "x");
    const QString out = tempPath(QStringLiteral("Out"));
    QString barcode;
    // The callback hands back the current barcode text for every field request, whatever its other
    // arguments.
    const TOnNamingGetFieldValue cb = [&](int, const QString&, int, QString& v) { v = barcode; };
    struct Hostile {
        const char* folderExp;
        const char* fileExp;
        const char* value;
        bool refused;
    };
    // A value of "." or ".." that forms a whole path segment is refused, in the folder expression
    // or the file expression. A value that only forms part of a name, such as ".. x", is accepted.
    const Hostile cases[] = {
        {"«BARCODE»\\x", "", "..", true},
        // Separators never come from a value: this is one odd name.
        {"«BARCODE»", "", "../../etc", false},
        {"a\\«BARCODE»", "", ".", true},
        {"", "«BARCODE»\\x", "..", true},
        {"", "«BARCODE»", "..", true},
        {"", "y/«BARCODE»/z", "..", true},
        {"", "«BARCODE» x", "..", false},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(std::string(c.folderExp) + " | " + c.fileExp + " = " + c.value);
        barcode = QString::fromLatin1(c.value);
        TRecDestination d;
        d.MainDir = out;
        d.FileTypeID = 0; // "."
        d.FolderNameExp = QString::fromUtf8(c.folderExp);
        d.FileNameExp = QString::fromUtf8(c.fileExp);
        // The path starts non-empty so that a refusal is seen to clear it.
        QString path = QStringLiteral("unchanged");
        const bool ok =
            GetDestinationPath(input, d, false, path, cb, nullptr, false, m.model.get());
        EXPECT_EQ(ok, !c.refused);
        if (ok) {
            // What is accepted lies inside the destination folder.
            EXPECT_TRUE(QDir::cleanPath(path).startsWith(out + u'/')) << path.toStdString();
        } else {
            // A refused path comes back empty, not as the preset text.
            EXPECT_TRUE(path.isEmpty());
        }
    }
    // The plain ".." value is refused outright.
    barcode = QStringLiteral("..");
    // A fresh destination with its default type and only a file expression, so the token value
    // alone makes up the name.
    TRecDestination d;
    d.MainDir = out;
    d.FileNameExp = QStringLiteral("«BARCODE»");
    QString path;
    EXPECT_FALSE(GetDestinationPath(input, d, false, path, cb, nullptr, false, m.model.get()));
    EXPECT_TRUE(path.isEmpty());
}

TEST_F(Destinations, AllDestinationsExistCreatesNothingWhenAsked)
{
    const QString input = writeFile(QStringLiteral("In/a.pdf"), "x");
    TRecDestinations list;
    // An empty destination list counts as all existing.
    EXPECT_TRUE(AllDestinationsExist(input, list, false));
    TRecDestination d;
    // A relative MainDir resolves below the input's folder, here In/Done.
    d.MainDir = QStringLiteral("Done");
    d.FileTypeID = 7;
    AddDestination(list, d);
    // With false as the third argument the check creates no folder, as the next line confirms.
    EXPECT_FALSE(AllDestinationsExist(input, list, false));
    EXPECT_FALSE(QFileInfo::exists(in + QStringLiteral("/Done")));
    writeFile(QStringLiteral("In/Done/a.pdf"), "x");
    // Once a file of the input's name and the type's .pdf extension is in Done, that destination
    // counts as existing.
    EXPECT_TRUE(AllDestinationsExist(input, list, false));
    d.MainDir = QStringLiteral("Missing");
    AddDestination(list, d);
    // The default third argument creates the missing folder, yet the result stays false because
    // the file itself is absent.
    EXPECT_FALSE(AllDestinationsExist(input, list));
    EXPECT_TRUE(QFileInfo(in + QStringLiteral("/Missing")).isDir());
}

} // namespace
} // namespace qs
