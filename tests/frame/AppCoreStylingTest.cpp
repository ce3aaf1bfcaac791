#include "frame/AppCore.h"
#include "frame/ui/AppCoreStyling.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace qs {
namespace {

TEST(AppCoreStyling, HeaderLabelGrowsOnePointOnlyAtDesignDpi)
{
    const struct {
        int dpi;
        qreal expectedPoints;
    } cases[] = {{96, 10}, {120, 8}};
    for (const auto& c : cases) {
        ScreenPixelsPerInch = c.dpi;
        QLabel label;
        QFont own = label.font();
        own.setPointSize(8);
        label.setFont(own);
        QFont reference;
        reference.setPointSize(9);
        StyleHeaderLabel(label, reference);
        EXPECT_EQ(label.font().family(), QStringLiteral("Arial"));
        EXPECT_TRUE(label.font().bold());
        EXPECT_EQ(label.font().pointSizeF(), c.expectedPoints) << c.dpi;
        EXPECT_EQ(label.palette().color(QPalette::WindowText), SuiteHeadingColor);
    }
}

TEST(AppCoreStyling, ToolbarButtonsGetTheBarsLayoutAndOnePaddingBlank)
{
    const struct {
        const char* caption;
        const char* padded;
    } cases[] = {{"Save", "Save "}, {"  Open  ", "Open "}, {"", " "}};
    QToolBar bar;
    bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const auto& c : cases)
        bar.addAction(QString::fromLatin1(c.caption));
    StyleToolbar(bar, true);
    StyleToolbar(bar, true); // running twice must not pile up blanks
    int i = 0;
    for (QAction* action : bar.actions()) {
        auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(cases[i].padded));
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        ++i;
    }
    EXPECT_EQ(bar.contentsMargins().top(), 0);
}

TEST(AppCoreStyling, ToolbarWidthCountsVisibleControlsMarginsAndExtra)
{
    QToolBar bar;
    bar.setContentsMargins(3, 0, 5, 0);
    QAction* a = bar.addAction(QStringLiteral("One"));
    QAction* b = bar.addAction(QStringLiteral("Two"));
    bar.show();
    const int wa = bar.widgetForAction(a)->width();
    const int wb = bar.widgetForAction(b)->width();
    ASSERT_GT(wa, 0);
    EXPECT_EQ(GetToolbarWidth(bar, 10), 10 + 3 + 5 + wa + wb);
    EXPECT_EQ(GetToolbarWidth(bar, -50), 3 + 5 + wa + wb);
    b->setVisible(false);
    EXPECT_EQ(GetToolbarWidth(bar, 0), 3 + 5 + wa);
}

TEST(AppCoreStyling, VirtualTreeRowsHeaderAndColumnsScale)
{
    ScreenPixelsPerInch = 144;
    QStandardItemModel model(3, 3);
    QTreeView tree;
    tree.setModel(&model);
    tree.header()->setStretchLastSection(false);
    tree.header()->setMinimumSectionSize(5);
    tree.header()->resizeSection(0, 100);
    tree.header()->resizeSection(1, 15);
    tree.header()->resizeSection(2, 40);
    tree.header()->hideSection(2);
    tree.resize(400, 300);
    ScaleVirtualTree(tree, 15);
    tree.show();
    EXPECT_EQ(tree.header()->height(), 32);
    EXPECT_EQ(tree.header()->sectionSize(0), 150);
    EXPECT_EQ(tree.header()->sectionSize(1), 22);
    EXPECT_TRUE(tree.header()->isSectionHidden(2));
    EXPECT_EQ(tree.visualRect(model.index(1, 0)).height(), 22);
}

TEST(AppCoreStyling, ListBoxItemHeightScales)
{
    ScreenPixelsPerInch = 144;
    QListWidget list;
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    ScaleListBoxItemHeight(list, 21);
    list.show();
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 32);
    ScaleListBoxItemHeight(list, 15); // again: the same delegate takes the new height
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 22);
}

} // namespace
} // namespace qs
