// The yardstick of qs_bench_startup: a plain Qt window that reports its
// first paint on stdout and quits, linked against Qt Widgets alone.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class BareWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        const bool r = QWidget::event(e);
        if (e->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Once the whole paint is done, as qs_bench_startup's child does.
            QTimer::singleShot(0, qApp, [] {
                // With the CPU time so far: a figure that a busy machine
                // disturbs less than wall time.
                timespec cpu {};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("painted %.3f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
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
