/*
 * Checks the greyed copy that ImageList gives for disabled icons and the extension icon cache
 * behind GetExtIconIndex and GetSystemImageList. Extensions are matched whatever their case,
 * leading dot or surrounding blanks, each kind shares one index, unknown kinds share one generic
 * index and blank input gives -1. The tests also check that icon images are drawn at the list's
 * size and that indexes still hold after the size is changed.
 */
#include "frame/ImageList.h"
#include "frame/ui/IconCache.h"
#include "frame/ui/MyShellUtils.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>

namespace qs {
namespace {

TEST(ImageListFix, GreyKeepsAlphaAndAveragesChannels)
{
    QImage img(3, 1, QImage::Format_ARGB32);
    // The grey is the channel average truncated: 30 + 60 + 91 = 181, and 181 / 3 is 60.33, which
    // gives 60, with alpha 128 kept.
    img.setPixel(0, 0, qRgba(30, 60, 91, 128)); // 181 div 3 = 60
    // 764 / 3 is 254.67 and comes out as 254, so the average is truncated, not rounded.
    img.setPixel(1, 0, qRgba(255, 255, 254, 255));
    img.setPixel(2, 0, qRgba(10, 20, 30, 0));
    const QImage grey = GreyedImage(img);
    EXPECT_EQ(grey.pixel(0, 0), qRgba(60, 60, 60, 128));
    EXPECT_EQ(grey.pixel(1, 0), qRgba(254, 254, 254, 255));
    EXPECT_EQ(qAlpha(grey.pixel(2, 0)), 0);
}

TEST(ImageListFix, DisabledIconIsTheGreyCopy)
{
    ImageList list(2, 2);
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixel(0, 0, qRgba(200, 100, 0, 255));
    const int index = list.add(img);

    const QImage disabled = list.icon(index)
                                .pixmap(QSize(2, 2), 1.0, QIcon::Disabled)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(disabled.size(), QSize(2, 2));
    // The icon's disabled mode shows the grey copy: (200 + 100 + 0) / 3 = 100, while the normal
    // mode keeps the colours.
    EXPECT_EQ(disabled.pixel(0, 0), qRgba(100, 100, 100, 255));
    EXPECT_EQ(qAlpha(disabled.pixel(1, 1)), 0);
    const QImage normal = list.icon(index).pixmap(QSize(2, 2), 1.0).toImage();
    EXPECT_EQ(normal.pixel(0, 0), qRgba(200, 100, 0, 255));
}

TEST(IconCache, SameExtensionSharesOneIndexWhateverItsCase)
{
    const int pdf = GetExtIconIndex(QStringLiteral("pdf"));
    EXPECT_GE(pdf, 1);
    const int count = GetSystemImageList().count();
    EXPECT_EQ(GetExtIconIndex(QStringLiteral(".PDF")), pdf);
    EXPECT_EQ(GetExtIconIndex(QStringLiteral(" .pdf ")), pdf);
    // Variant spellings of a known extension add no entries to the list.
    EXPECT_EQ(GetSystemImageList().count(), count);

    // ".folder" is the key used for folder icons, kept apart from any file kind.
    const int folder = GetExtIconIndex(QStringLiteral(".folder"));
    EXPECT_GE(folder, 1);
    EXPECT_NE(folder, pdf);
    EXPECT_EQ(GetExtIconIndex(QStringLiteral("FOLDER")), folder);
    // Known kinds get their own entry, unknown ones the generic file icon.
    const int unknown = GetExtIconIndex(QStringLiteral(".unknownext42"));
    EXPECT_GE(unknown, 1);
    EXPECT_NE(unknown, pdf);
    EXPECT_EQ(GetExtIconIndex(QStringLiteral("otherunknown")), unknown);
    // The index from a path comes from its extension alone; the folder need not exist.
    EXPECT_EQ(GetSystemImageList().GetImageIndexFromPath(QStringLiteral("/no/dir/Report.PDF")),
              pdf);
}

TEST(IconCache, BlankExtensionIsMinusOneAndNothingTouchesTheDisk)
{
    for (const char* ext : {"", "   ", "\t"})
        EXPECT_EQ(GetExtIconIndex(QString::fromLatin1(ext)), -1) << '"' << ext << '"';
    GetExtIconIndex(QStringLiteral("txt"));
    GetExtIconIndex(QStringLiteral(".folder"));
    // Looking up icons must leave the QS_TEMP folder empty, so no files are written to make them.
    const QDir temp(qEnvironmentVariable("QS_TEMP"));
    EXPECT_TRUE(temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(IconCache, IconsAreDrawnAtTheListSizeAndSurviveASizeChange)
{
    const int txt = GetExtIconIndex(QStringLiteral("txt"));
    TJamSystemImageListEx& list = GetSystemImageList();
    QImage small = list.image(txt);
    ASSERT_EQ(small.size(), QSize(16, 16));
    bool painted = false;
    // The scan stops at the first pixel that is not fully transparent.
    for (int y = 0; y < 16 && !painted; ++y)
        for (int x = 0; x < 16 && !painted; ++x)
            painted = qAlpha(small.pixel(x, y)) > 0;
    EXPECT_TRUE(painted);

    // After switching to large icons the same index serves at 32 by 32, both from an extension and
    // from a path.
    list.SetImageSize(IconSize::Large);
    EXPECT_EQ(list.image(txt).size(), QSize(32, 32));
    EXPECT_EQ(GetExtIconIndex(QStringLiteral("TXT")), txt);
    EXPECT_EQ(list.GetImageIndexFromPath(QStringLiteral("/no/such/dir/notes.txt")), txt);
}

} // namespace
} // namespace qs

// Declared outside the namespaces, so every name here is qualified.
TEST(IconCache, SmallIconOfAPathFollowsItsKind)
{
    const QString folder = qs::test::tempPath(QStringLiteral("icons/sub.dir"));
    // A folder whose name contains a dot still gets the folder icon, not the icon for the text
    // after the dot.
    EXPECT_EQ(qs::GetSmallIconIndex(folder), qs::GetExtIconIndex(QStringLiteral(".folder")));
    EXPECT_EQ(qs::GetSmallIconIndex(QStringLiteral("/nowhere/Report.PDF")),
              qs::GetExtIconIndex(QStringLiteral("pdf")));
    EXPECT_GE(qs::GetSmallIconIndex(QStringLiteral("/nowhere/Report.PDF")), 1);
    // A name with no extension gives -1, like a blank extension.
    EXPECT_EQ(qs::GetSmallIconIndex(QStringLiteral("/nowhere/README")), -1);
}
