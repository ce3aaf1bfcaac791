#pragma once
// A part file as a download of this program leaves it when it is killed:
// marked as ours, unlocked, with some bytes in it.
#include "portal/net/PortalDownloadFile.h"

#include <gtest/gtest.h>

#include <QFile>

#include <unistd.h>

namespace qs::test {

// Leaves such a file as AFolder/ALeftover: a hard link keeps the mark of
// a part file that then goes as a killed download's would (unlocked).
inline void plantKilledDownloadsPart(const QString& AFolder, const QString& ALeftover)
{
    DownloadPartFile killed(AFolder, QStringLiteral("killed-download-scratch"));
    ASSERT_TRUE(killed.open());
    killed.device()->write("killed half");
    ASSERT_TRUE(static_cast<QFile*>(killed.device())->flush());
    ASSERT_EQ(::link(QFile::encodeName(killed.partPath()).constData(),
                     QFile::encodeName(AFolder + u'/' + ALeftover).constData()),
              0);
}

} // namespace qs::test
