#include "frame/ui/AppCoreForms.h"

#include "frame/ui/AppCoreStyling.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace qs {

namespace {

void preferAntialiasedText(QWidget& w)
{
    QFont f = w.font();
    f.setStyleStrategy(QFont::PreferAntialias);
    w.setFont(f);
}

// A label whose link acts as a button ("Clear", "Check All") behaves as a
// button does: one Tab stop (the label would keep Tab to walk its own links
// first), and Enter or Space acts. Returns the focus move for Tab (+1 or -1),
// 2 when the link was activated, 0 when the key is not the label's.
int linkKeyPress(QWidget* AWidget, QKeyEvent* AEvent)
{
    auto* label = qobject_cast<QLabel*>(AWidget);
    if (!label || !(label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) ||
        (AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return 0;
    switch (AEvent->key()) {
    case Qt::Key_Tab:
        return AEvent->modifiers() & Qt::ShiftModifier ? -1 : 1;
    case Qt::Key_Backtab:
        return -1;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        static const QRegularExpression href(QStringLiteral("href\\s*=\\s*[\"']([^\"']*)[\"']"));
        const QRegularExpressionMatch m = href.match(label->text());
        if (!m.hasMatch())
            return 0;
        emit label->linkActivated(m.captured(1));
        return 2;
    }
    default:
        return 0;
    }
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    preferAntialiasedText(*this);
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal) {
        if (const QScreen* s = screen())
            traceDpiChange(qRound(s->logicalDotsPerInchY()));
    }
    return QMainWindow::event(event);
}

TEscForm::TEscForm(QWidget* AOwner) : QDialog(AOwner), m_owner(AOwner)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    preferAntialiasedText(*this);
    // Key preview: the dialog sees keys before the focused control.
    qApp->installEventFilter(this);
}

TEscForm::~TEscForm()
{
    qApp->removeEventFilter(this);
}

bool TEscForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // isAncestorOf stays inside this window: popups and child dialogs
        // handle their own keys.
        if ((w == this || isAncestorOf(w)) && previewKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
        if (w != this && isAncestorOf(w)) {
            const int link = linkKeyPress(w, static_cast<QKeyEvent*>(event));
            if (link == 1 || link == -1)
                focusNextPrevChild(link == 1);
            if (link != 0)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TEscForm::previewKeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        done(mrCancel);
        return true;
    }
    return false;
}

void TEscForm::reject()
{
    done(mrCancel);
}

void TEscForm::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        if (windowFlags() & Qt::WindowStaysOnTopHint)
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
        // The links that act as buttons show when they have the keyboard.
        StyleLinkButtons(*this);
        ensurePolished();
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        CenterOnOwner(m_owner);
        QDialog::setVisible(visible);
        keepInsideOwnersScreen();
        return;
    }
    QDialog::setVisible(visible);
}

namespace {

// The work area of the screen under the owner's window.
const QScreen* ownerScreen(const QWidget* AForm)
{
    const QScreen* screen = QGuiApplication::screenAt(AForm->frameGeometry().center());
    return screen ? screen : AForm->screen();
}

} // namespace

void TEscForm::CenterOnOwner(QWidget* AOwner)
{
    if (!AOwner)
        return;
    QWidget* form = AOwner->window();
    if (!form || form == this)
        return;
    const QScreen* screen = ownerScreen(form);
    if (!screen)
        return;
    const QRect f = form->frameGeometry();
    const QRect g = form->geometry();
    // Our own frame is not known before the first showing: the owner's
    // (title bar and borders) stands in for it.
    const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                         f.bottom() - g.bottom());
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    // The work area, not the whole monitor: a dialog under a panel or past
    // the bottom edge has buttons nobody can reach.
    const QRect m = screen->availableGeometry();
    const int w = std::min(width(), m.width() - 10 - frameW);
    const int h = std::min(height(), m.height() - 10 - frameH);
    if (w != width() || h != height())
        resize(w, h);
    int left = f.left() + std::max(0, f.width() / 2 - (w + frameW) / 2);
    int top = f.top() + std::max(0, f.height() / 2 - (h + frameH) / 2);
    left = std::clamp(left, m.left(), std::max(m.left(), m.right() + 1 - w - frameW));
    top = std::clamp(top, m.top(), std::max(m.top(), m.bottom() + 1 - h - frameH));
    move(left, top);
}

void TEscForm::keepInsideOwnersScreen()
{
    // Once shown, the real frame is known: move back whatever still sticks
    // out of the work area.
    const QWidget* form = m_owner ? m_owner->window() : nullptr;
    const QScreen* screen = form && form != this ? ownerScreen(form) : nullptr;
    if (!screen)
        return;
    const QRect m = screen->availableGeometry();
    const QRect fr = frameGeometry();
    int dx = 0;
    int dy = 0;
    if (fr.right() > m.right())
        dx = m.right() - fr.right();
    if (fr.left() + dx < m.left())
        dx = m.left() - fr.left();
    if (fr.bottom() > m.bottom())
        dy = m.bottom() - fr.bottom();
    if (fr.top() + dy < m.top())
        dy = m.top() - fr.top();
    if (dx != 0 || dy != 0)
        move(pos() + QPoint(dx, dy));
}

QWidget* suiteMainWindow()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (qobject_cast<TMainForm*>(w))
            return w;
    }
    return nullptr;
}

} // namespace qs
