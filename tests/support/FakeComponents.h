#pragma once

// A component detector for tests: says installed what it is told.
#include "data/ComponentDetector.h"

#include <QSet>
#include <QString>

namespace qs::test {

class FakeComponents : public ComponentDetector {
public:
    bool isInstalled(Component AComponent) override { return everything || installed.contains(AComponent); }
    int windowsMajorVersion() override { return 10; }
    bool onlineBackup() override { return false; }
    bool ver10() override { return false; }
    QString crashPlanPath() override { return {}; }
    QString scanSnapCommonCfg() override { return {}; }

    QSet<Component> installed;
    bool everything = false;
};

} // namespace qs::test
