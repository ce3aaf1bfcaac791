/*
 * Keeps a registered window and a widget in step. The widget's show, hide and window-state events
 * republish its visible and minimised state to the endpoint, and the endpoint's show and
 * foreground requests are carried out on the widget. The link is a child of the endpoint, so it is
 * destroyed with it; its QPointers make each method do nothing once the widget is gone.
 */
#include "platform/ui/WidgetWindowLink.h"

#include <QEvent>

namespace qs {

WidgetWindowLink::WidgetWindowLink(WindowEndpoint* endpoint, QWidget* widget)
    : QObject(endpoint), m_endpoint(endpoint), m_widget(widget)
{
    widget->installEventFilter(this);
    connect(endpoint, &WindowEndpoint::showWindowRequested, this, &WidgetWindowLink::showCommand);
    connect(endpoint, &WindowEndpoint::foregroundRequested, this, &WidgetWindowLink::bringToFront);
    // Publishes once at construction, since the widget may already be shown or minimised.
    publish();
}

bool WidgetWindowLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            publish();
            break;
        default:
            break;
        }
    }
    // The filter only watches; events are never consumed.
    return QObject::eventFilter(watched, event);
}

void WidgetWindowLink::publish()
{
    if (m_endpoint && m_widget)
        m_endpoint->setState(m_widget->isVisible(),
                             m_widget->windowState().testFlag(Qt::WindowMinimized));
}

void WidgetWindowLink::showCommand(int command)
{
    if (!m_widget)
        return;
    switch (command) {
    case SW_HIDE:
        m_widget->hide();
        break;
    case SW_MINIMIZE:
        m_widget->setWindowState(m_widget->windowState() | Qt::WindowMinimized);
        break;
    case SW_RESTORE:
        m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowMinimized);
        m_widget->show();
        break;
    // SW_SHOW and any command not listed just show the widget.
    default:
        m_widget->show();
        break;
    }
    // Republishes right away instead of waiting for the widget's events.
    publish();
}

void WidgetWindowLink::bringToFront()
{
    if (!m_widget)
        return;
    m_widget->raise();
    m_widget->activateWindow();
}

} // namespace qs
