// Plays another suite program that adds keys to a shared INI file:
// qs_peer_ini <file> <section> <prefix> <count>
#include "frame/IniFileEx.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: qs_peer_ini <file> <section> <prefix> <count>\n");
        return 2;
    }
    qs::TIniFileEx ini(QString::fromLocal8Bit(argv[1]));
    const QString section = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    for (int i = 0; i < count; ++i)
        if (!ini.WriteIntegerEx(section, prefix + QString::number(i), i))
            return 1;
    return 0;
}
