#pragma once
// What both children of qs_bench_startup do at their window's first paint:
// once the paint has run, say "painted <CPU ms so far>" on stdout and quit.
// The CPU time is a figure that a busy machine disturbs less than wall time.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>

inline void reportFirstPaintAndQuit()
{
    QTimer::singleShot(0, qApp, [] {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("painted %.3f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}
