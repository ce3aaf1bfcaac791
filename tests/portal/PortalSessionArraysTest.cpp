/*
 * Tests PortalSession's in-memory lists: folders with their child files, guests with their shares,
 * and the queued share-email status. AddFolderToArray takes both folders and files and routes each
 * record by IsFolder and ParentID. A file joins a folder already known, and a folder replaces one
 * with the same ID. Deleting a folder takes its whole subtree. The tests check that IndexOfFolder
 * and IndexOfFolderFile follow each removal and re-addition. Small builders make the records, and
 * folderIds reads the folder list in order.
 */
#include "portal/PortalSession.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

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

TRecFile folder(qint32 id, qint32 parent, const QString& name = {})
{
    TRecFile f;
    f.FileID = id;
    f.ParentID = parent;
    f.IsFolder = true;
    // Without a given name, each folder gets a distinct "F<id>" name, so a replacement can be told
    // apart only by an explicit name.
    f.Name = name.isEmpty() ? QStringLiteral("F%1").arg(id) : name;
    return f;
}

TRecFile file(qint32 id, qint32 parent)
{
    // IsFolder keeps the record's default, and the tests treat that record as a file.
    TRecFile f;
    f.FileID = id;
    f.ParentID = parent;
    f.Name = QStringLiteral("file%1.txt").arg(id);
    return f;
}

QList<qint32> folderIds(const PortalSession& s)
{
    QList<qint32> ids;
    for (const TRecExFolder& f : s.PortalFolders())
        ids.append(f.Data.FileID);
    return ids;
}

// Deleting 1 removes 2 and 5, and through 2 also 3 and 4, taking file 100 with them. 6, 7 and 8
// remain in their first relative order.
TEST(PortalSessionArrays, DeleteFolderRemovesNestedFoldersAndKeepsOrder)
{
    PortalSession s;
    // 1 holds 2 and 5; 2 holds 3; 3 holds 4; 6 and 7 stand apart.
    for (const TRecFile& f : {folder(6, 0), folder(1, 0), folder(2, 1), folder(7, 0), folder(3, 2),
                              folder(5, 1), folder(4, 3), folder(8, 7)})
        s.AddFolderToArray(f);
    s.AddFolderToArray(file(100, 3));
    s.AddFolderToArray(file(101, 7));
    s.DeleteFolderFromArray(1);
    EXPECT_EQ(folderIds(s), (QList<qint32>{6, 7, 8}));
    // Indexes follow the new positions.
    EXPECT_EQ(s.IndexOfFolder(7), 1);
    EXPECT_EQ(s.IndexOfFolder(3), -1);
    EXPECT_EQ(s.IndexOfFolderFile(7, 101), 0);
    EXPECT_EQ(s.IndexOfFolderFile(3, 100), -1);
    // A file for a folder that is gone is not kept.
    s.AddFolderToArray(file(102, 3));
    EXPECT_TRUE(s.GetFiles(3).isEmpty());
    // The folder listed again takes its files again.
    s.AddFolderToArray(folder(3, 6));
    s.AddFolderToArray(file(100, 3));
    EXPECT_EQ(s.GetFiles(3).size(), 1);
    EXPECT_EQ(s.IndexOfFolderFile(3, 100), 0);
}

// Parents form the cycle 1→3→2→1. Deleting 2 must stop rather than follow the chain forever, and
// it removes all three folders, leaving only 9.
TEST(PortalSessionArrays, DeleteFolderEndsOnACyclicParentChain)
{
    PortalSession s;
    s.AddFolderToArray(folder(1, 3));
    s.AddFolderToArray(folder(2, 1));
    s.AddFolderToArray(folder(3, 2));
    s.AddFolderToArray(folder(9, 0));
    s.DeleteFolderFromArray(2);
    EXPECT_EQ(folderIds(s), (QList<qint32>{9}));
}

TEST(PortalSessionArrays, FilesJoinKnownFoldersOnce)
{
    PortalSession s;
    // A file whose folder is unknown, or whose parent is 0, is not stored anywhere.
    s.AddFolderToArray(file(10, 1)); // folder 1 not known yet
    s.AddFolderToArray(file(11, 0)); // root files are not kept
    EXPECT_TRUE(s.PortalFolders().isEmpty());
    s.AddFolderToArray(folder(1, 0));
    TRecFile f = file(10, 1);
    s.AddFolderToArray(f);
    f.Name = QStringLiteral("renamed.txt");
    // The second copy of file 10 has the same ID and is ignored, so the first name stays.
    s.AddFolderToArray(f); // an existing child stays as it was
    ASSERT_EQ(s.GetFiles(1).size(), 1);
    EXPECT_EQ(s.GetFiles(1)[0].Name, QStringLiteral("file10.txt"));
    // Folders are replaced by id; GetFiles(0) lists the top-level folders.
    s.AddFolderToArray(folder(2, 1));
    // Replacing folder 1 by ID changes its name but keeps its child files.
    s.AddFolderToArray(folder(1, 0, QStringLiteral("Top")));
    const TRecFiles top = s.GetFiles(0);
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0].Name, QStringLiteral("Top"));
    EXPECT_EQ(s.GetFiles(1).size(), 1); // the folder's files survive the replacement
    // clearFolderChildren drops the files and their index entries, so the same file can be added
    // again afterwards at index 0.
    s.clearFolderChildren(1);
    EXPECT_TRUE(s.GetFiles(1).isEmpty());
    EXPECT_EQ(s.IndexOfFolderFile(1, 10), -1);
    s.AddFolderToArray(file(10, 1)); // fetched again
    EXPECT_EQ(s.GetFiles(1).size(), 1);
    EXPECT_EQ(s.IndexOfFolderFile(1, 10), 0);
}

TEST(PortalSessionArrays, GuestsSharesAndStatus)
{
    PortalSession s;
    TRecGuest g = guestRec(7, QStringLiteral("Gus"), QStringLiteral("Gus@Example.com"));
    s.AddGuestToArray(g);
    s.AddGuestToArray(guestRec(8, QStringLiteral("Ida"), QStringLiteral("ida@example.com")));
    TRecShare sh;
    sh.ID = 1;
    sh.Email = QStringLiteral("gus@EXAMPLE.com");
    // The share is matched to its guest by email, ignoring case.
    EXPECT_EQ(s.GetGuestOfShare(sh).ID, 7);
    EXPECT_FALSE(s.IsGuestEmailFree(QStringLiteral("GUS@example.COM")));
    // Apart from case, emails must match exactly: a shorter domain is a different address.
    EXPECT_TRUE(s.IsGuestEmailFree(QStringLiteral("gus@example.co")));

    s.AddShareToGuest(7, sh);
    // AddShareToGuest ignores a guest ID it does not know.
    s.AddShareToGuest(99, sh); // unknown guest: nothing
    s.UpdateGuestArrayRequestedShares(7, true);
    EXPECT_EQ(s.GetSharesFromGuestArray(7).size(), 1);
    // The by-email variant finds the guest regardless of case. Passing false clears both the
    // guest's shares and its RequestedShares flag.
    s.UpdateGuestArrayRequestedSharesEx(QStringLiteral("GUS@example.com"), false);
    EXPECT_TRUE(s.GetSharesFromGuestArray(7).isEmpty());
    EXPECT_FALSE(s.PortalGuests()[0].Data.RequestedShares);

    // Deleting guest 7 moves guest 8 from index 1 to index 0.
    s.DeleteGuestFromArray(7);
    EXPECT_EQ(s.IndexOfGuest(8), 0);
    EXPECT_EQ(s.IndexOfGuest(7), -1);

    sh.SendEmail = true;
    sh.Expired = true;
    // An expired share queues no status even when SendEmail is set.
    s.QueueShareEmailStatus(sh);
    EXPECT_TRUE(s.PortalStatusText.isEmpty());
    sh.Expired = false;
    // The first sent email is named by address, as written on the share; a second one replaces
    // that text with the summary.
    s.QueueShareEmailStatus(sh);
    EXPECT_EQ(s.PortalStatusText, QStringLiteral("Share email sent to gus@EXAMPLE.com"));
    s.QueueShareEmailStatus(sh);
    EXPECT_EQ(s.PortalStatusText, QStringLiteral("Multiple emails sent."));

    s.PortalUsers.append(userRec(1, QStringLiteral("Owner@x.org")));
    // User emails are also compared ignoring case; PortalUsers is a plain list the test fills
    // directly.
    EXPECT_FALSE(s.IsUserEmailFree(QStringLiteral("owner@X.ORG")));
}

} // namespace
} // namespace qs
