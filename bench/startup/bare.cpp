// The yardstick of qs_bench_startup: a plain Qt window that quits after its
// first paint, linked against Qt Widgets alone.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return r;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow w;
    w.resize(900, 600);
    w.show();
    return app.exec();
}
