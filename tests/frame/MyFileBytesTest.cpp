// The list file's byte edit: a file that is not there stays away.
#include "frame/MyFile.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace qs;

// A queue that another program or the user removed is not brought back by
// an edit that would have written a header (a byte-order mark) into it.
TEST(MyFileBytes, AnEditOfAMissingFileWritesNothing)
{
    const QString queue = test::tempPath(QStringLiteral("Jobs")) + QStringLiteral("/7-Queue.txt");
    QByteArray buffer("left over from the last call");
    QByteArray seen = "not called";
    TMyFile f;
    EXPECT_TRUE(f.UpdateBytes(queue, buffer, [&](QByteArray& bytes) {
        seen = bytes;
        bytes = QByteArray("\xFF\xFE", 2);
        return true;
    }));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(queue));
    EXPECT_FALSE(QFileInfo::exists(TMyFile::LockFileName(queue)));

    // A file that is there is edited as before.
    test::writeFile(QStringLiteral("Jobs/7-Queue.txt"), "a\r\n");
    EXPECT_TRUE(f.UpdateBytes(queue, buffer, [](QByteArray& bytes) {
        bytes += "b\r\n";
        return true;
    }));
    EXPECT_EQ(test::readFile(queue), QByteArray("a\r\nb\r\n"));
}
