#include "frame/ui/AppCoreStyling.h"

#include "frame/AppCore.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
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
// our tag keeps an edit's look off its own buttons (the clear button).
void addTaggedRule(QWidget& w, const char* tag, const QString& body)
{
    w.setProperty(kStyleTag, QString::fromLatin1(tag));
    const QString rule = QStringLiteral("*[%1=\"%2\"] { %3 }")
                             .arg(QLatin1String(kStyleTag), QLatin1String(tag), body);
    if (!w.styleSheet().contains(rule))
        w.setStyleSheet(w.styleSheet() + rule);
}

// The colour of a panel's border, kept on the panel.
const char* const kPanelBorderColour = "qsPanelBorderColour";
// Set on a framed list whose frame shows the keyboard focus.
const char* const kFocusFrame = "qsFocusFrame";
// Set on a label whose link acts as a button.
const char* const kLinkButton = "qsLinkButton";
// Room round a link button's caption for its focus ring, as a tool button has.
constexpr int kLinkButtonMargin = 3;

// The ring a tool button or link button with the keyboard gets: inside a lit
// button's golden frame, so both show.
void drawFocusRing(QPainter* p, const QRect& rect, const QPalette& palette)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRectF ring = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);
    p->setPen(QPen(palette.color(QPalette::Active, QPalette::Highlight), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(ring, 2, 2);
    p->restore();
}

// The flat tool buttons and the framed panels, drawn by one proxy of the
// application's style instead of a style sheet per widget: a style sheet puts
// the widget and everything below it through the style sheet engine, which
// made up a good part of the main window's construction.
//
// A tool button: 1 px of frame and 2 px of padding round its caption, no
// frame or fill at rest; under the mouse, pressed or checked, a golden frame
// with rounded corners round a pale yellow gradient. A panel: a plain 1 px
// border in the colour it was styled with. A button or list with the
// keyboard gets a frame in the highlight colour, so a keyboard user sees
// where a key press goes.
class SuiteLookStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    static constexpr int kFrame = 1;
    static constexpr int kPadding = 2;

    static bool isOurButton(const QStyleOption* opt, const QWidget* w)
    {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(opt);
        // Buttons with a menu keep the base style's menu arrow and button.
        return tool && qobject_cast<const QToolButton*>(w) &&
               !(tool->features &
                 (QStyleOptionToolButton::Menu | QStyleOptionToolButton::HasMenu |
                  QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::Arrow));
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override
    {
        if (type == CT_ToolButton && isOurButton(opt, w)) {
            // Frame and padding on each side, and the 3 px these buttons
            // have always been given on top.
            const int extra = 3 + 2 * (kFrame + kPadding);
            return size + QSize(extra, extra);
        }
        return QProxyStyle::sizeFromContents(type, opt, size, w);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* opt, const QWidget* w) const override
    {
        switch (metric) {
        case PM_ButtonShiftHorizontal:
        case PM_ButtonShiftVertical:
        case PM_ButtonMargin:
        case PM_ButtonDefaultIndicator:
            // The caption stays where it is when the button is pressed.
            if (qobject_cast<const QToolButton*>(w))
                return 0;
            break;
        default:
            break;
        }
        return QProxyStyle::pixelMetric(metric, opt, w);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override
    {
        if (control != CC_ToolButton || !isOurButton(opt, w)) {
            QProxyStyle::drawComplexControl(control, opt, p, w);
            return;
        }
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(opt);
        const bool lit =
            (tool->state & State_On) ||
            ((tool->state & State_Enabled) && (tool->state & (State_MouseOver | State_Sunken)));
        if (lit) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing, true);
            const QRectF box = QRectF(tool->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            QPainterPath outline;
            outline.addRoundedRect(box, 2, 2);
            QLinearGradient fill(box.topLeft(), box.bottomLeft());
            fill.setColorAt(0, QColor(0xfd, 0xf9, 0xd9));
            fill.setColorAt(1, QColor(0xfd, 0xe3, 0x8a));
            p->fillPath(outline, fill);
            p->setPen(QPen(QColor(0xf1, 0xca, 0x58), kFrame));
            p->drawPath(outline);
            p->restore();
        }
        if (tool->state & State_HasFocus)
            drawFocusRing(p, tool->rect, tool->palette);
        QStyleOptionToolButton label(*tool);
        const int inset = kFrame + kPadding;
        label.rect = tool->rect.adjusted(inset, inset, -inset, -inset);
        proxy()->drawControl(CE_ToolButtonLabel, &label, p, w);
    }

    void drawControl(ControlElement element, const QStyleOption* opt, QPainter* p,
                     const QWidget* w) const override
    {
        if (element == CE_ShapedFrame && w && w->property(kLinkButton).toBool()) {
            QProxyStyle::drawControl(element, opt, p, w);
            // Round the caption, as a tool button's ring is round its own,
            // however wide the layout makes the label.
            const auto* label = qobject_cast<const QLabel*>(w);
            if ((opt->state & State_HasFocus) && label) {
                const QRect caption =
                    QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                        label->sizeHint().boundedTo(opt->rect.size()), opt->rect);
                drawFocusRing(p, caption, opt->palette);
            }
            return;
        }
        if (element == CE_ShapedFrame && w && w->property(kFocusFrame).toBool()) {
            QProxyStyle::drawControl(element, opt, p, w);
            if (opt->state & State_HasFocus) {
                // Two pixels wide: the frame's own width in most styles.
                p->save();
                p->setPen(QPen(opt->palette.color(QPalette::Active, QPalette::Highlight), 1));
                p->setBrush(Qt::NoBrush);
                p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
                p->drawRect(opt->rect.adjusted(1, 1, -2, -2));
                p->restore();
            }
            return;
        }
        if (element == CE_ShapedFrame && w) {
            const QVariant colour = w->property(kPanelBorderColour);
            if (colour.isValid()) {
                p->save();
                p->setPen(colour.value<QColor>());
                p->setBrush(Qt::NoBrush);
                p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
                p->restore();
                return;
            }
        }
        QProxyStyle::drawControl(element, opt, p, w);
    }
};

// One instance for the whole program, on top of the application's style.
QStyle* suiteLookStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new SuiteLookStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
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
    // A plain 1 px frame, so the contents sit inside it; the style draws it
    // in the frame colour of the moment.
    panel.setFrameShape(QFrame::Box);
    panel.setFrameShadow(QFrame::Plain);
    panel.setLineWidth(1);
    panel.setMidLineWidth(0);
    panel.setProperty(kPanelBorderColour, QColor(SuiteFrameColor));
    if (panel.style() != suiteLookStyle())
        panel.setStyle(suiteLookStyle());
}

void StyleFocusFrame(QFrame& view)
{
    view.setProperty(kFocusFrame, true);
    if (view.style() != suiteLookStyle())
        view.setStyle(suiteLookStyle());
}

void StyleLinkButton(QLabel& label)
{
    if (label.property(kLinkButton).toBool())
        return;
    label.setProperty(kLinkButton, true);
    label.setMargin(label.margin() + kLinkButtonMargin);
    if (label.style() != suiteLookStyle())
        label.setStyle(suiteLookStyle());
}

void StyleLinkButtons(QWidget& parent)
{
    for (QLabel* label : parent.findChildren<QLabel*>())
        if (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard)
            StyleLinkButton(*label);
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
    if (colourFont) {
        // In every state, disabled too, as a coloured caption always was.
        QPalette pal = button.palette();
        pal.setColor(QPalette::ButtonText, QColor(0x31, 0x6a, 0xc5));
        button.setPalette(pal);
    }
    if (button.style() != suiteLookStyle())
        button.setStyle(suiteLookStyle());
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
