// The client's lists without any view: texts, colours, sorting, filters and selection.
#include "portal/PortalCore.h"
#include "portal/PortalNames.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QRandomGenerator>

namespace qs {
namespace {

// Builds a guest with only the fields these tests read. PasswordEnabled defaults to false.
TRecGuest guestRec(qint32 id, const QString& name, const QString& email,
                   bool passwordEnabled = false)
{
    TRecGuest g;
    g.ID = id;
    g.Name = name;
    g.Email = email;
    g.PasswordEnabled = passwordEnabled;
    return g;
}

TRecUser userRec(qint32 id, const QString& email)
{
    TRecUser u;
    u.ID = id;
    u.Email = email;
    return u;
}

// Every row gets ParentID 1, so all the records belong to one folder. The size and modified time
// are the values that columns 1 and 2 sort on.
TRecFile fileRec(qint32 id, const QString& name, qint64 size, qint64 modified)
{
    TRecFile f;
    f.FileID = id;
    f.Name = name;
    f.Size = size;
    f.LastModified = modified;
    f.ParentID = 1;
    return f;
}

class PortalTrees : public testing::Test {
protected:
    // The client shares the fixture's session, so records added through session are what the
    // client lists. Trees 0 through 5 are each marked placed.
    void SetUp() override
    {
        client = std::make_unique<TRaRavadu>(session);
        for (int i = 0; i < 6; ++i)
            client->setTreePlaced(static_cast<PortalTree>(i), true);
    }
    // Reads the display text of every top-level row in one column. It is used to compare the shown
    // order against expected names.
    QStringList column(QAbstractItemModel* m, int col) const
    {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out.append(m->index(r, col).data().toString());
        return out;
    }
    // Adds guests 7, 12 and 40 in that order. Anna and Cleo have x.org addresses, which the filter
    // tests rely on.
    void addGuests()
    {
        for (const auto& [id, name, email] :
             {std::tuple{7, "Anna", "anna@x.org"}, std::tuple{12, "Bert", "bert@y.org"},
              std::tuple{40, "Cleo", "cleo@x.org"}})
            session->AddGuestToArray(
                guestRec(id, QString::fromLatin1(name), QString::fromLatin1(email)));
    }

    // The files list sorted by a header shows the rows in the comparator's
    // stable order.
    void expectComparatorOrder(const TRecFiles& rows, int col, Qt::SortOrder order)
    {
        // Builds the expected order with a stable sort over the comparator. Ascending keeps pairs
        // where compare is below 0, descending where it is above 0, and ties stay in input order.
        TRecFiles want = rows;
        std::stable_sort(want.begin(), want.end(), [&](const TRecFile& a, const TRecFile& b) {
            const int c = PortalFilesModel::compare(a, b, col);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        // setRows keeps the order given, and sort(col, order) then reorders the rows shown.
        client->vstFiles()->setRows(rows);
        client->vstFiles()->sort(col, order);
        QList<qint32> got, expected;
        for (const TRecFile& f : client->vstFiles()->rows())
            got.append(f.FileID);
        for (const TRecFile& f : want)
            expected.append(f.FileID);
        EXPECT_EQ(got, expected);
    }

    std::shared_ptr<PortalSession> session = std::make_shared<PortalSession>();
    std::unique_ptr<TRaRavadu> client;
};

// The three records tie on size and date, so in columns 1 and 2 the result comes only from the
// tie-breakers.
TEST_F(PortalTrees, FileComparatorsNeverCallDifferentRecordsEqual)
{
    const TRecFile a = fileRec(1, QStringLiteral("b.txt"), 100, 5);
    const TRecFile b = fileRec(2, QStringLiteral("A.txt"), 100, 5);
    const TRecFile c = fileRec(3, QStringLiteral("a.TXT"), 100, 5);
    for (int col : {1, 2}) {
        SCOPED_TRACE(col);
        EXPECT_GT(PortalFilesModel::compare(a, b, col), 0); // tie broken by name
        EXPECT_LT(PortalFilesModel::compare(b, a, col), 0);
        EXPECT_LT(PortalFilesModel::compare(b, c, col), 0); // then by id
        EXPECT_GT(PortalFilesModel::compare(c, b, col), 0);
        EXPECT_EQ(PortalFilesModel::compare(a, a, col), 0);
    }
    // Here the column's own key decides before the name. In column 1 the sizes 2 and 1 give a
    // positive result, even though "z" sorts after "a". In column 2 the dates 0 and 9 give a
    // negative one.
    EXPECT_GT(PortalFilesModel::compare(fileRec(1, "z", 2, 0), fileRec(2, "a", 1, 9), 1), 0);
    EXPECT_LT(PortalFilesModel::compare(fileRec(1, "z", 2, 0), fileRec(2, "a", 1, 9), 2), 0);
}

TEST_F(PortalTrees, HeaderClicksFlipTheDirectionAndKeepTheSelection)
{
    // setRows does not sort, so the rows first appear in the order they were given.
    client->vstFiles()->setRows({fileRec(1, "c.txt", 300, 1), fileRec(2, "a.txt", 100, 3),
                                 fileRec(3, "B.txt", 100, 2), fileRec(4, "d.txt", 200, 4)});
    client->SelectFileNode(4);
    EXPECT_EQ(column(client->vstFiles(), 0),
              (QStringList{"c.txt", "a.txt", "B.txt", "d.txt"})); // service order

    // Sizes 300, 200, 100 and 100. The tie between a.txt and B.txt comes out as B before a in
    // descending order, so the name tie-break ignores case: a < B, reversed.
    client->VstHeaderClick(1); // Size, first click: descending
    EXPECT_EQ(client->filesSortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(column(client->vstFiles(), 0), (QStringList{"c.txt", "d.txt", "B.txt", "a.txt"}));
    client->VstHeaderClick(1);
    // The second click on the same header flips to ascending: a, B, d, c.
    EXPECT_EQ(column(client->vstFiles(), 0), (QStringList{"a.txt", "B.txt", "d.txt", "c.txt"}));
    // Switching columns does not reset the direction. The previous ascending becomes descending,
    // so names run d, c, B, a, again ignoring case.
    client->VstHeaderClick(0); // another column still flips: descending now
    EXPECT_EQ(client->filesSortColumn(), 0);
    EXPECT_EQ(column(client->vstFiles(), 0), (QStringList{"d.txt", "c.txt", "B.txt", "a.txt"}));
    // Column 2 holds the modified times c=1, B=2, a=3, d=4, and this click flips back to
    // ascending.
    client->VstHeaderClick(2);
    EXPECT_EQ(column(client->vstFiles(), 0), (QStringList{"c.txt", "B.txt", "a.txt", "d.txt"}));
    // The selection follows FileID 4 across every re-sort, even though d.txt has moved from row 3
    // to row 3, then 1, 0 and 3.
    EXPECT_EQ(client->GetSelectedFile().FileID, 4);
    // From the last row the next id is the row above (a.txt, id 2). From row 0 it is row 1 (B.txt,
    // id 3). An invalid index gives 0.
    EXPECT_EQ(client->GetNextFileID(client->vstFiles()->index(3, 0)),
              2); // last row: the one before
    EXPECT_EQ(client->GetNextFileID(client->vstFiles()->index(0, 0)), 3);
    EXPECT_EQ(client->GetNextFileID({}), 0);
}

// The sort works on packed keys past the prefix that all names share; its
// order must be the comparator's, with equal rows kept in the order given.
TEST_F(PortalTrees, SortMatchesTheComparatorOnLongSharedPrefixes)
{
    // The names share a long prefix and differ only after it. They include an exact duplicate (ids
    // 1 and 5), case variants, non-ASCII letters, a name that is a prefix of others, and one with
    // a trailing space.
    const char* names[] = {
        "Report 2024-05 b.pdf",      "report 2024-05 A.pdf",      "Report 2024-05",
        "Report 2024-05 a.pdf",      "Report 2024-05 b.pdf",      "Report 2024-05 ab.pdf",
        "Report 2024-05 \u00e4.pdf", "REPORT 2024-05 B.PDF",      "Report 2024-05 b.pdf2",
        "Report 2024-05 ",           "Report 2024-05 \u00c4.pdf", "Report 2024-05 \u03a9X",
        "report 2024-05 \u03c9x"};
    TRecFiles rows;
    for (const char* n : names) {
        const qint32 id = qint32(rows.size()) + 1;
        // A size of 100 * (id % 3) gives only three sizes, so column 1 has many ties settled by
        // the name. The modified time is the same for every row.
        rows.append(fileRec(id, QString::fromUtf8(n), 100 * (id % 3), 7));
    }
    for (int col : {0, 1}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(testing::Message() << "column " << col << " order " << order);
            expectComparatorOrder(rows, col, order);
        }
    }
}

// A sort orders the rows shown, not the records: a second sort keeps the
// first one's order for its ties, and the texts and the selection follow.
// The names go past what a key holds (a long shared tail, a text that ends
// where another has a NUL) and, in one list, use more than 256 letters.
TEST_F(PortalTrees, SortsInARowKeepTheOrderShownForTies)
{
    // many holds 300 consecutive code units starting at 0x100, which is more distinct letters than
    // 256.
    QString many;
    for (char16_t c = 0x100; c < 0x100 + 300; ++c)
        many.append(QChar(c));
    // The tails include an empty string and a lone NUL, so one name ends exactly where another
    // continues with a NUL. They also include case variants and a two-letter tail.
    const QStringList tails{"x", "X", "", QString(QChar(0)), "xy", "\u00e9", "Xz"};
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide alphabet" : "narrow alphabet");
        TRecFiles rows;
        for (int i = 0; i < 30; ++i) {
            QString name =
                QStringLiteral("Quarterly statement %1 ").arg(i % 4) + tails[i % tails.size()];
            if (wide)
                name += many.mid((i * 37) % 290, 8);
            // Sizes 0, 100 and 200 and modified times 0 and 1000 create ties in columns 1 and 2.
            TRecFile f = fileRec(i + 1, name, 100 * (i % 3), 1000 * (i % 2));
            // Uploaders differ only in letter case, so column 3 groups them as the comparator
            // decides.
            f.UploadedName = i % 5 == 0 ? QStringLiteral("userA") : QStringLiteral("usera");
            rows.append(f);
        }
        client->vstFiles()->setRows(rows);
        client->SelectFileNode(17);
        // want is sorted again on each pass without being reset. Each expectation is therefore a
        // stable sort of the previous expected order, and it matches only if the model sorts
        // starting from the rows as currently shown.
        TRecFiles want = rows;
        for (const auto& [col, order] :
             {std::pair{0, Qt::DescendingOrder}, std::pair{3, Qt::AscendingOrder},
              std::pair{2, Qt::DescendingOrder}, std::pair{0, Qt::AscendingOrder},
              std::pair{1, Qt::AscendingOrder}, std::pair{3, Qt::DescendingOrder}}) {
            SCOPED_TRACE(testing::Message() << "column " << col << " order " << order);
            std::stable_sort(want.begin(), want.end(), [&](const TRecFile& a, const TRecFile& b) {
                const int c = PortalFilesModel::compare(a, b, col);
                return order == Qt::AscendingOrder ? c < 0 : c > 0;
            });
            client->vstFiles()->sort(col, order);
            QList<qint32> got, expected;
            QStringList names;
            for (const TRecFile& f : client->vstFiles()->rows())
                got.append(f.FileID);
            for (const TRecFile& f : want) {
                expected.append(f.FileID);
                names.append(ShownName(f.Name)); // the NUL as its picture
            }
            EXPECT_EQ(got, expected);
            EXPECT_EQ(column(client->vstFiles(), 0), names);
            // The selection set before the first sort must still be id 17 after each of the six
            // sorts.
            EXPECT_EQ(client->GetSelectedFile().FileID, 17);
        }
    }
}

// A list filled again in the order it shows: the rows that come again
// unchanged keep their places among each other, ties too (a fresh sort would
// put those in the order listed); new and changed rows go where the
// comparator puts them, after rows they tie with. In another order, or at
// the first fill, the rows are sorted afresh.
TEST_F(PortalTrees, FilesFilledAgainKeepTheirPlacesAndNewOnesTakeTheirs)
{
    PortalFilesModel* m = client->vstFiles();
    const auto rec = [](qint32 id, const char* name, qint64 size, const char* by) {
        TRecFile f = fileRec(id, QString::fromLatin1(name), size, id);
        f.UploadedName = QString::fromLatin1(by);
        return f;
    };
    const TRecFiles listed = {rec(1, "d.txt", 40, "kim"), rec(2, "a.txt", 10, "lee"),
                              rec(3, "c.txt", 30, "kim"), rec(4, "b.txt", 20, "lee")};
    // The first fill sorts afresh by size ascending: a(10), b(20), c(30), d(40).
    m->setRowsSorted(listed, 1, Qt::AscendingOrder);
    EXPECT_EQ(column(m, 0), (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
    // By uploader, kim gives c and d and lee gives a and b. The stable sort keeps each pair in the
    // size order shown.
    m->sort(3, Qt::AscendingOrder); // each uploader's rows stay in size order
    EXPECT_EQ(column(m, 0), (QStringList{"c.txt", "d.txt", "a.txt", "b.txt"}));

    // Compared with the last fill, a.txt changes its uploader to ann, and new rows e (kim, size 5)
    // and f (max, size 5) appear.
    TRecFiles again = listed;
    again[1].UploadedName = QStringLiteral("ann");
    again.append(rec(5, "e.txt", 5, "kim"));
    again.prepend(rec(6, "f.txt", 5, "max"));
    // Same column and order as shown, so the unchanged rows c, d (kim) and b (lee) keep their
    // places. The changed a.txt goes first as ann. The new e goes after the kim rows it ties with,
    // and f goes last as max.
    m->setRowsSorted(again, 3, Qt::AscendingOrder);
    EXPECT_EQ(column(m, 0), (QStringList{"a.txt", "c.txt", "d.txt", "e.txt", "b.txt", "f.txt"}));

    // A different order triggers a fresh sort from the listed order f, d, a, c, b, e. In
    // descending order that gives max f, lee b, kim d, c, e, then ann a.
    m->setRowsSorted(again, 3, Qt::DescendingOrder);
    EXPECT_EQ(column(m, 0), (QStringList{"f.txt", "b.txt", "d.txt", "c.txt", "e.txt", "a.txt"}));
    // An id listed twice is shown twice, the second as a new row.
    again.append(again[1]);
    // The first d.txt keeps its place. The copy is treated as new and lands after the kim rows it
    // ties with, that is after d, c and e.
    m->setRowsSorted(again, 3, Qt::DescendingOrder);
    EXPECT_EQ(column(m, 0),
              (QStringList{"f.txt", "b.txt", "d.txt", "c.txt", "e.txt", "d.txt", "a.txt"}));
}

// Listings that change at random between fills, in any order: every fill
// shows the rows in the comparator's order, and the rows that come again
// unchanged in the order they had.
TEST_F(PortalTrees, FilesFilledAgainAtRandomStayInOrder)
{
    PortalFilesModel* m = client->vstFiles();
    // A fixed seed makes every run produce the same listings.
    QRandomGenerator random(61);
    const auto randomRow = [&](qint32 id) {
        // There are only 40 names, sizes and dates from 0 to 4, and uploaders that differ by case,
        // so ties are frequent in every column.
        TRecFile f = fileRec(id, QStringLiteral("n%1").arg(random.bounded(40)), random.bounded(5),
                             random.bounded(5));
        f.UploadedName = random.bounded(2) ? QStringLiteral("kim") : QStringLiteral("KIM");
        return f;
    };
    TRecFiles listing;
    qint32 nextId = 1;
    for (int i = 0; i < 60; ++i)
        listing.append(randomRow(nextId++));
    for (const auto& [col, order] :
         {std::pair{0, Qt::AscendingOrder}, std::pair{1, Qt::DescendingOrder},
          std::pair{3, Qt::AscendingOrder}, std::pair{2, Qt::AscendingOrder}}) {
        SCOPED_TRACE(testing::Message() << "column " << col << " order " << order);
        m->setRowsSorted(listing, col, order);
        for (int round = 0; round < 30; ++round) {
            // The order shown before this round's edits, used to check that unchanged rows keep
            // their relative places.
            const TRecFiles before = m->rows();
            // Eight random edits per round: remove a row, insert a row with a new id, replace a
            // row's contents while keeping its id, or move a row.
            for (int change = 0; change < 8; ++change) {
                const qsizetype at = random.bounded(listing.size());
                switch (random.bounded(4)) {
                case 0:
                    listing.removeAt(at);
                    break;
                case 1:
                    listing.insert(at, randomRow(nextId++));
                    break;
                case 2:
                    listing[at] = randomRow(listing[at].FileID);
                    break;
                default:
                    listing.move(at, random.bounded(listing.size()));
                }
            }
            m->setRowsSorted(listing, col, order);
            const TRecFiles shown = m->rows();
            ASSERT_EQ(shown.size(), listing.size());
            // Neighbouring rows may tie but must never be out of order under the comparator.
            for (qsizetype r = 1; r < shown.size(); ++r) {
                const int c = PortalFilesModel::compare(shown[r - 1], shown[r], col);
                ASSERT_TRUE(order == Qt::AscendingOrder ? c <= 0 : c >= 0) << "row " << r;
            }
            // Unchanged rows seen before keep their order among each other.
            QHash<qint32, qsizetype> placeBefore;
            // placeBefore maps each id to its row in the previous shown order.
            for (qsizetype r = 0; r < before.size(); ++r)
                placeBefore.insert(before[r].FileID, r);
            qsizetype last = -1;
            for (const TRecFile& f : shown) {
                const auto it = placeBefore.constFind(f.FileID);
                // A row counts as unchanged when its id was shown before and the comparator finds
                // its old and new versions equal in this column. New or re-keyed rows are skipped.
                if (it == placeBefore.cend() || PortalFilesModel::compare(before[*it], f, col) != 0)
                    continue;
                // The previous positions of the unchanged rows must strictly increase down the new
                // list.
                ASSERT_GT(*it, last) << f.Name.toStdString();
                last = *it;
            }
        }
    }
}

// Names from the service may hold any code units, lone surrogates too: the
// sort still orders them as the comparator does, by name and by uploader.
TEST_F(PortalTrees, SortMatchesTheComparatorOnAnyCodeUnits)
{
    // The units mix ASCII, accented and Greek letters, unpaired high and low surrogates,
    // private-use and full-width characters, NUL and 0xFFFF.
    const char16_t units[] = {u'a',   u'A',   u'z',   0x00c4, 0x00e4, 0x00df, 0x03a9,
                              0x03c9, 0xd800, 0xd801, 0xdc00, 0xdc28, 0xdfff, 0xe000,
                              0xfffd, 0xff21, 0xff41, 0xffff, 0x0000, 0x0130};
    QRandomGenerator rng(20261213);
    const auto randomText = [&] {
        QString s = QStringLiteral("Scan ");
        // Each text is "Scan " followed by zero to five random units.
        for (int n = rng.bounded(6); n > 0; --n)
            s.append(QChar(units[rng.bounded(int(std::size(units)))]));
        return s;
    };
    TRecFiles rows;
    for (qint32 id = 1; id <= 400; ++id) {
        // Size and modified time are the same for every row, so only columns 0 (name) and 3
        // (uploader) are exercised.
        TRecFile f = fileRec(id, randomText(), 1, 1);
        f.UploadedName = randomText();
        rows.append(f);
    }
    for (int col : {0, 3}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(testing::Message() << "column " << col << " order " << order);
            expectComparatorOrder(rows, col, order);
        }
    }
}

TEST_F(PortalTrees, CellTextsAndColours)
{
    // Guest 5 has a password enabled. Its address differs in case from the first share's email,
    // yet column 1 shows "Gus", so the guest is matched by email without regard to case rather
    // than by ID.
    session->AddGuestToArray(guestRec(5, QStringLiteral("Gus"), QStringLiteral("gus@x.org"), true));
    TRecShare own;
    own.ID = 11;
    own.Email = QStringLiteral("GUS@x.org");
    own.Password = QStringLiteral("pw");
    own.Uploads = true;
    TRecShare inherited;
    inherited.ID = 12;
    inherited.Email = QStringLiteral("nobody@x.org");
    inherited.Expired = true;
    inherited.DateExpire = 1700000000000;
    inherited.IsInherited = true;
    TRecShare plain;
    plain.Email = QStringLiteral("p@x.org");
    plain.Password = QStringLiteral("pw");
    TRecShares shares{own, inherited, plain};
    client->LoadSharesCore(shares);
    PortalSharesModel* m = client->vstShares();
    EXPECT_EQ(column(m, 1), (QStringList{"Gus", "", ""}));
    // The three shares cover the guest share, the inherited share without a password and the plain
    // share with a password, and each gets its own access text.
    EXPECT_EQ(column(m, 4), (QStringList{"Guest", "None", "Folder"}));
    EXPECT_EQ(column(m, 5), (QStringList{"Yes", "-", "-"}));
    EXPECT_EQ(column(m, 6), (QStringList{"-", "Expired", "-"}));
    EXPECT_FALSE(m->index(0, 2).data(Qt::ForegroundRole).isValid());
    // Only the inherited row's column 2 is painted grey. The own share has no foreground role at
    // all.
    EXPECT_EQ(m->index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    // Image index 2 marks the inherited row and 1 marks the guest row.
    EXPECT_EQ(m->index(1, 1).data(ImageIndexRole).toInt(), 2);
    EXPECT_EQ(m->index(0, 1).data(ImageIndexRole).toInt(), 1);
    // Folder tab: ID and Folder hidden; guest tab: ID, Guest and Email hidden.
    EXPECT_TRUE(m->isColumnHidden(0) && m->isColumnHidden(3) && !m->isColumnHidden(1));
    // Changing setIsGuestShare does not re-hide columns by itself; UpdateSharesColumns has to run
    // afterwards.
    client->setIsGuestShare(true);
    client->UpdateSharesColumns();
    EXPECT_TRUE(m->isColumnHidden(1) && m->isColumnHidden(2) && !m->isColumnHidden(3));

    TRecShare dated;
    dated.DateExpire = 1700000000000; // 2023-11-14 23:13:20 in Berlin
    TRecShares one{dated};
    client->LoadSharesCore(one);
    const QString expires = m->index(0, 6).data().toString();
    // Only the start and the AM/PM end of the text are checked, so the part in between is free.
    EXPECT_TRUE(expires.startsWith(QStringLiteral("11/14/23 11:13")) &&
                expires.endsWith(QStringLiteral("PM")))
        << expires.toStdString();

    TRecUser both = userRec(1, QStringLiteral("o@x"));
    // Creator and admin shows "Yes*", admin alone shows "Yes", and neither shows "No".
    both.IsAdmin = both.IsCreator = true;
    TRecUser admin = both;
    admin.IsCreator = false;
    TRecUser member = admin;
    member.IsAdmin = false;
    client->vstUsers()->setRows({both, admin, member});
    EXPECT_EQ(column(client->vstUsers(), 2), (QStringList{"Yes*", "Yes", "No"}));

    client->vstFiles()->setRows({fileRec(1, "a.txt", 1500, 1700000000000)});
    // 1500 bytes show as "2 KB" rather than "1 KB", so the kilobyte count is not truncated.
    EXPECT_EQ(column(client->vstFiles(), 1), QStringList{"2 KB"});
    // Column 2 shows only the date part of the modified time.
    EXPECT_EQ(column(client->vstFiles(), 2), QStringList{"11/14/23"});
}

TEST_F(PortalTrees, CheckedGuestsSurviveAFilter)
{
    addGuests();
    client->vstGuests()->setCheckSupport(true);
    client->LoadGuests(false);
    int checkedEvents = 0;
    // OnChecked fires once for each check change, with the guests model as sender.
    client->OnChecked = [&](QObject* sender) {
        EXPECT_EQ(sender, client->vstGuests());
        ++checkedEvents;
    };
    PortalGuestsModel* m = client->vstGuests();
    EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(m->setData(m->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checkedEvents, 2);
    // The checked ids are joined in row order, each followed by "|", trailing bar included.
    EXPECT_EQ(client->GetCheckedGuestStr(), QStringLiteral("12|40|"));

    // The filter ignores case and also matches email. Bert does not match, yet he stays visible
    // because he is checked.
    client->LoadFilteredGuests(QStringLiteral("X.ORG")); // Anna and Cleo match, Bert was checked
    EXPECT_EQ(column(m, 0), (QStringList{"Anna", "Bert", "Cleo"}));
    EXPECT_EQ(client->GetCheckedGuestStr(), QStringLiteral("12|40|"));
    // "ann" matches only Anna, but the checked Bert and Cleo still show.
    client->LoadFilteredGuests(QStringLiteral("ann"));
    EXPECT_EQ(column(m, 0), (QStringList{"Anna", "Bert", "Cleo"}));
    client->UncheckAllGuests();
    // Once nothing is checked, the filter alone decides which rows show.
    client->LoadFilteredGuests(QStringLiteral("ann"));
    EXPECT_EQ(column(m, 0), QStringList{"Anna"});
    EXPECT_TRUE(client->GetCheckedGuests().isEmpty());
    // A filter of only spaces shows every guest.
    client->LoadFilteredGuests(QStringLiteral("  "));
    EXPECT_EQ(m->rowCount(), 3);

    // Without check support (the frame's list) no boxes show.
    m->setCheckSupport(false);
    EXPECT_FALSE(m->index(0, 0).data(Qt::CheckStateRole).isValid());
}

TEST_F(PortalTrees, SelectingByIdAndNextIds)
{
    addGuests();
    // The second argument selects guest 12 once the list is loaded.
    client->LoadGuests(false, 12);
    EXPECT_EQ(client->GetSelectedGuest().ID, 12);
    // When the id is missing, the first row is selected.
    client->SelectGuestNode(999); // gone: the first one
    EXPECT_EQ(client->GetSelectedGuest().ID, 7);
    EXPECT_EQ(client->GetNextGuestID(client->vstGuests()->index(1, 0)), 40);

    // Folders: top level filtered, sub-folders never.
    for (const auto& [id, parent, name] :
         {std::tuple{1, 0, "Clients"}, std::tuple{2, 0, "Internal"}, std::tuple{3, 1, "Zeta"},
          std::tuple{4, 3, "Deep"}}) {
        TRecFile f;
        f.FileID = id;
        f.ParentID = parent;
        f.IsFolder = true;
        f.Name = QString::fromLatin1(name);
        session->AddFolderToArray(f);
    }
    // "LIENT" matches "Clients" without regard to case, while Internal is filtered out.
    client->LoadFilteredFolders(QStringLiteral("LIENT"));
    PortalFoldersModel* fm = client->vstFolders();
    EXPECT_EQ(column(fm, 0), QStringList{"Clients"});
    EXPECT_TRUE(fm->hasChildren(fm->index(0, 0))); // expandable before its children are known
    client->LoadFilteredFolders(QString());
    EXPECT_EQ(column(fm, 0), (QStringList{"Clients", "Internal"}));
    // Unlike guests, a missing folder id leaves no selection, so the selected FileID is 0.
    client->SelectFolderNode({}, 999);
    EXPECT_EQ(client->GetSelectedFolder().FileID, 0);
    // From the last top-level row the next id is the row above (1). From row 0 it is row 1 (2).
    EXPECT_EQ(client->GetNextFolderID(fm->index(1, 0)), 1);
    EXPECT_EQ(client->GetNextFolderID(fm->index(0, 0)), 2);
}

TEST_F(PortalTrees, LeavingTheShareListClearsItOnlyInADialog)
{
    TRecShare s;
    s.ID = 3;
    TRecShares shares{s};
    for (bool main : {true, false}) {
        // The third argument sets whether this is the main client. Leaving the shares list keeps
        // the selection only when main is true.
        TRaRavadu c(session, portalConfig(), main);
        c.LoadSharesCore(shares);
        c.SelectShareNode(3);
        c.VstExit(PortalTree::Shares);
        EXPECT_EQ(c.GetSelectedShare().ID, main ? 3 : 0) << main;
    }
}

TEST_F(PortalTrees, InheritedSharesComeNearestFirstAndEndOnALoop)
{
    const auto addFolder = [&](qint32 id, qint32 parent) {
        TRecFile f;
        f.FileID = id;
        f.ParentID = parent;
        f.IsFolder = true;
        session->AddFolderToArray(f);
        TRecShare s;
        s.ID = id * 10;
        session->AddShareToFolder(id, s);
    };
    // This builds the chain 3 → 2 → 1 → root, and each folder carries one share with id ten times
    // its own.
    addFolder(1, 0);
    addFolder(2, 1);
    addFolder(3, 2);
    QList<qint32> ids;
    for (const TRecShare& s : client->GetInheritedSharesFromFolderArray(3)) {
        EXPECT_TRUE(s.IsInherited);
        ids.append(s.ID);
    }
    // Folder 3's own share (30) is left out. The ancestors follow nearest first, 2 then 1, and
    // each is flagged IsInherited.
    EXPECT_EQ(ids, (QList<qint32>{20, 10}));
    // 1's parent becomes 3: the chain loops, and still ends after each ancestor once.
    TRecFile looped = session->GetFolderFromArray(1);
    looped.ParentID = 3;
    // Adding folder 1 again replaces it, so the parent chain becomes 3 → 2 → 1 → 3. The walk still
    // stops after visiting 2 and 1 once each.
    session->AddFolderToArray(looped);
    EXPECT_EQ(client->GetInheritedSharesFromFolderArray(3).size(), 2);
}

} // namespace
} // namespace qs
