#include "frame/ui/AppCoreForms.h"

#include <QApplication>
#include <QKeyEvent>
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
        ensurePolished();
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        CenterOnOwner(m_owner);
    }
    QDialog::setVisible(visible);
}

void TEscForm::CenterOnOwner(QWidget* AOwner)
{
    if (!AOwner)
        return;
    QWidget* form = AOwner->window();
    if (!form || form == this)
        return;
    const QRect f = form->frameGeometry();
    int top = f.top() + std::max(0, f.height() / 2 - height() / 2);
    int left = f.left() + std::max(0, f.width() / 2 - width() / 2);

    QScreen* screen = QGuiApplication::screenAt(f.center());
    if (!screen)
        screen = form->screen();
    if (!screen)
        return;
    const QRect m = screen->geometry();
    const int h = std::min(height(), m.height() - 10);
    const int w = std::min(width(), m.width() - 10);
    top = std::max(top, m.top());
    left = std::max(left, m.left());
    // Past the right or bottom edge is allowed, as long as it is not larger.
    if (w != width() || h != height())
        resize(w, h);
    move(left, top);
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
