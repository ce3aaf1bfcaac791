#include "frame/ui/AppCoreStyling.h"

#include "frame/AppCore.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace qs {

namespace {

class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height)
    {
    }
    void setHeight(int height) { m_height = height; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

const char* const kStyleTag = "qsStyle";

// Style sheets cascade to children; a rule that matches only widgets carrying
// our tag keeps a panel's look off its labels and buttons.
void addTaggedRule(QWidget& w, const char* tag, const QString& body)
{
    w.setProperty(kStyleTag, QString::fromLatin1(tag));
    const QString rule = QStringLiteral("*[%1=\"%2\"] { %3 }")
                             .arg(QLatin1String(kStyleTag), QLatin1String(tag), body);
    if (!w.styleSheet().contains(rule))
        w.setStyleSheet(w.styleSheet() + rule);
}

QFont headerFont(const QFont& own, const QFont& reference)
{
    QFont f = own;
    f.setBold(true);
    f.setFamily(QStringLiteral("Arial"));
    if (ScreenPixelsPerInch <= 96) {
        if (reference.pointSizeF() > 0)
            f.setPointSizeF(reference.pointSizeF() + 1);
        else if (reference.pixelSize() > 0)
            f.setPixelSize(reference.pixelSize() + 1);
    }
    return f;
}

QString rgb(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

void setDefaultRowHeight(QAbstractItemView& view, int height)
{
    view.setProperty("defaultNodeHeight", height);
    QAbstractItemDelegate* current = view.itemDelegate();
    if (auto* ours = dynamic_cast<RowHeightDelegate*>(current))
        ours->setHeight(height);
    else if (!current || current->metaObject() == &QStyledItemDelegate::staticMetaObject)
        view.setItemDelegate(new RowHeightDelegate(height, &view));
    view.doItemsLayout();
}

void ScaleListBoxItemHeight(QListView& listBox, int height)
{
    listBox.setUniformItemSizes(true);
    setDefaultRowHeight(listBox, ScaleByDpi(height));
}

void ScaleVirtualTree(QTreeView& tree, int height)
{
    tree.setUniformRowHeights(true);
    setDefaultRowHeight(tree, ScaleByDpi(height));
    QHeaderView* header = tree.header();
    header->setFixedHeight(ScaleByDpi(21));
    for (int i = 0; i < header->count(); ++i) {
        // A hidden column reports width 0; scaling that would lose its width.
        if (!header->isSectionHidden(i))
            header->resizeSection(i, ScaleByDpi(header->sectionSize(i)));
    }
}

void StylePanel(QFrame& panel)
{
    panel.setFrameShape(QFrame::NoFrame);
    addTaggedRule(panel, "panel",
                  QStringLiteral("border: 1px solid %1;").arg(rgb(SuiteFrameColor)));
}

void StyleEdit(QLineEdit& edit)
{
    edit.setFrame(true);
    addTaggedRule(edit, "edit",
                  QStringLiteral("border: 1px solid %1; padding: 1px;").arg(rgb(SuiteFrameColor)));
}

void StyleHeaderLabel(QLabel& label, const QFont& reference)
{
    label.setFont(headerFont(label.font(), reference));
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, SuiteHeadingColor);
    label.setPalette(pal);
}

void StyleHeaderToolButton(QToolButton& button, const QFont& reference)
{
    button.setFont(headerFont(button.font(), reference));
    QPalette pal = button.palette();
    pal.setColor(QPalette::ButtonText, SuiteHeadingColor);
    button.setPalette(pal);
    PadButtonCaption(button);
}

void StyleToolButton(QToolButton& button, bool colourFont)
{
    button.setAutoRaise(true);
    QString rules = QStringLiteral("QToolButton { border: 1px solid transparent; "
                                   "border-radius: 2px; padding: 2px; background: transparent;");
    if (colourFont)
        rules += QStringLiteral(" color: #316ac5;");
    rules += QStringLiteral(" } QToolButton:hover, QToolButton:pressed, QToolButton:checked { "
                            "border-color: #f1ca58; background: qlineargradient(x1:0, y1:0, "
                            "x2:0, y2:1, stop:0 #fdf9d9, stop:1 #fde38a); }");
    button.setStyleSheet(rules);
}

void PadButtonCaption(QToolButton& button)
{
    button.setText(button.text().trimmed() + u' ');
}

void StyleToolbar(QToolBar& toolbar, bool colourFont)
{
    const QObjectList children = toolbar.children();
    bool anyChild = false;
    for (QObject* child : children) {
        if (!child->isWidgetType() || static_cast<QWidget*>(child)->isWindow())
            continue;
        if (!anyChild) {
            QMargins m = toolbar.contentsMargins();
            m.setTop(0);
            toolbar.setContentsMargins(m);
            toolbar.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            anyChild = true;
        }
        auto* button = qobject_cast<QToolButton*>(child);
        if (!button || button->objectName() == QLatin1String("qt_toolbar_ext_button"))
            continue;
        button->setToolButtonStyle(toolbar.toolButtonStyle());
        button->setIconSize(toolbar.iconSize());
        StyleToolButton(*button, colourFont);
        PadButtonCaption(*button);
    }
}

int GetToolbarWidth(QToolBar& toolbar, int extraWidth)
{
    int width = std::max(0, extraWidth);
    if (QLayout* layout = toolbar.layout())
        layout->activate();
    const QMargins m = toolbar.contentsMargins();
    width += m.left() + m.right();
    const QObjectList children = toolbar.children();
    for (QObject* child : children) {
        if (!child->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(child);
        if (!w->isWindow() && w->isVisibleTo(&toolbar))
            width += w->width();
    }
    return width;
}

} // namespace qs
