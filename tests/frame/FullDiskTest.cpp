// Saves onto a full disk: each kind of whole-file save the suite makes must
// leave the old file as it was and, where it reports a result, report the
// failure.
#include "frame/IniFileEx.h"
#include "frame/MyFile.h"
#include "frame/MyLogFile.h"
#include "frame/MyMRU.h"
#include "frame/MyUtilsFiles.h"
#include "platform/Clock.h"
#include "support/SmallFileSystem.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <optional>

using namespace qs;

TEST(FullDisk, EverySaveKeepsTheOldFileAndFails)
{
    ManualClock clock; // the retries between attempts pass at once
    ScopedClock useClock(clock);
    QString big;
    const struct {
        const char* kind;
        const char* file;
        QByteArray old;
        // The call's result, where it has one.
        std::function<std::optional<bool>(const QString& path)> save;
    } cases[] = {
        {"item or settings text", "Item-00001.txt", QByteArray("ID=1\r\nName=Old\r\n"),
         [&](const QString& path) { return std::optional<bool>(TrySaveTextFile(path, big)); }},
        {"list file", "Jobs.txt", QByteArray("a.pdf\r\nb.pdf\r\n"),
         [&](const QString& path) {
             GetMyFile().SaveText(path, big);
             EXPECT_EQ(GetMyFile().Info(), QStringLiteral("Could Not Save"));
             return std::optional<bool>(GetMyFile().Sucess());
         }},
        {"INI file", "Settings.ini", QByteArray("[Main]\r\nName=Old\r\n"),
         [&](const QString& path) {
             return std::optional<bool>(
                 TIniFileEx(path).WriteString(QStringLiteral("Main"), QStringLiteral("Name"), big));
         }},
        {"recent-items list", "MRU.txt", QByteArray("/a/old.pdf\r\n"),
         [&](const QString& path) {
             TMyMRU mru(path, 10, true);
             mru.AddMRU(QStringLiteral("/a/") + big);
             mru.SaveMRU();
             return std::optional<bool>();
         }},
        {"log", "DefaultLog.txt", QByteArray("2026-03-14 09:00:00 - started\r\n"),
         [&](const QString& path) {
             GetLogFile().WriteTextToFile(path, big);
             return std::optional<bool>();
         }},
    };
    // A disk with no room at all and a text small enough to wait in a write
    // buffer until the end; and three pages of text (six in UTF-16) where
    // one page is free, so the first bytes fit and the rest do not.
    const struct {
        qint64 free;
        int chars;
    } disks[] = {{0, 1000}, {4096, 12 * 1024}};
    int n = 0;
    for (const auto& disk : disks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.kind << ", " << disk.free << " bytes free");
            test::SmallFileSystem fs(test::tempPath(QStringLiteral("full%1").arg(++n)));
            if (!fs.mounted())
                GTEST_SKIP() << "no permission to mount a small file system here";
            const QString path = fs.path() + u'/' + QLatin1String(c.file);
            test::writeFile(path, c.old);
            fs.fill(disk.free);
            big = QString(disk.chars, u'x');
            const std::optional<bool> saved = c.save(path);
            if (saved) {
                EXPECT_FALSE(*saved);
            }
            EXPECT_EQ(test::readFile(path), c.old);
            // Nothing half-written is left beside it.
            EXPECT_EQ(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                      QStringList({QLatin1String(c.file), QStringLiteral("filler")}));
        }
    }
}

TEST(FullDisk, HidingAFileFailsWhenTheListCannotGrow)
{
    test::SmallFileSystem fs(test::tempPath(QStringLiteral("full")));
    if (!fs.mounted())
        GTEST_SKIP() << "no permission to mount a small file system here";
    const QString file = fs.path() + QStringLiteral("/report.txt");
    test::writeFile(file, "x");
    // A list that fills its page to the end and lacks its final line break:
    // both the separating break and the name need a page the disk lacks.
    const QByteArray listed(4096, 'a');
    test::writeFile(fs.path() + QStringLiteral("/.hidden"), listed);
    fs.fill();
    EXPECT_FALSE(SetFileHidden(file));
    EXPECT_EQ(test::readFile(fs.path() + QStringLiteral("/.hidden")), listed);
}
