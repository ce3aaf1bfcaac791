// A file that is there but cannot be read is never written over: another
// user's log, read by a user who may write the folder but not the file.
#include "frame/MyLogFile.h"
#include "frame/MyUtilsFiles.h"
#include "support/OtherUser.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

using namespace qs;

TEST(ReadFailed, AnotherUsersLogKeepsItsLines)
{
    const QByteArray lines = "2026-03-14 09:00:00 - first\r\n2026-03-14 09:01:00 - second\r\n";
    const QString log = test::writeFile(QStringLiteral("Logs/DefaultLog.txt"), lines);
    const QString section =
        test::writeFile(QStringLiteral("Logs/Sections.ini"), "[A]\r\nx\r\n[B]\r\ny\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(section).constData(), 0600), 0);
    const QString folder = test::tempPath(QStringLiteral("Logs"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    test::letOtherUserReach(folder);

    const int wrote = test::runAsOtherUser([&] {
        // The other user cannot read either file.
        QString text;
        if (TryLoadTextFile(log, text) || TryLoadTextFileIfAny(log, text))
            return 2;
        GetLogFile().WriteLineToFile(log, QStringLiteral("third"), false);
        return WriteTextSection(section, QStringLiteral("[A]"), {QStringLiteral("z")}, true) ? 3
                                                                                             : 0;
    });
    EXPECT_EQ(wrote, 0);
    EXPECT_EQ(test::readFile(log), lines);
    EXPECT_EQ(test::readFile(section), QByteArray("[A]\r\nx\r\n[B]\r\ny\r\n"));
}
