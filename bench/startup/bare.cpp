// The yardsticks of qs_bench_startup: a plain Qt window that reports its
// first paint on stdout and quits, linked against Qt Widgets alone. With
// --text it also shows one line of text, so it reads the installed fonts and
// lays out and draws glyphs, as any window with a caption must.
#include "PaintReport.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Once the whole paint is done, as qs_bench_startup's child does.
            reportFirstPaintAndQuit();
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
    if (argc > 1 && QByteArray(argv[1]) == "--text") {
        auto* caption = new QLabel(QStringLiteral("Quillstack Portal"), &w);
        caption->move(10, 10);
    }
    w.show();
    return app.exec();
}
