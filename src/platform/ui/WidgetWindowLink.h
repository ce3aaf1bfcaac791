#pragma once

#include "platform/WindowDirectory.h"

#include <QPointer>
#include <QWidget>

namespace qs {

// Ties a registered window to a widget: the widget's visible and minimised
// state is published, and restore, minimise and bring-to-front requests from
// other programs are carried out on the widget.
class WidgetWindowLink : public QObject {
    Q_OBJECT
public:
    WidgetWindowLink(WindowEndpoint* endpoint, QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish();
    void showCommand(int command);
    void bringToFront();

    QPointer<WindowEndpoint> m_endpoint;
    QPointer<QWidget> m_widget;
};

} // namespace qs
