/*
 * Implements ComponentDetector with answers taken from public fields that a test sets. isInstalled
 * is true for every component when everything is set, else only for those in installed. ver10 is
 * always false, and the defaults are Windows 10, no online backup and empty paths.
 */
#pragma once

// A component detector for tests: says installed what it is told.
#include "data/core/ComponentDetector.h"

#include <QSet>
#include <QString>

namespace qs::test {

class FakeComponents : public ComponentDetector {
public:
    bool isInstalled(Component AComponent) override
    {
        return everything || installed.contains(AComponent);
    }
    int windowsMajorVersion() override { return windowsVersion; }
    bool onlineBackup() override { return backup; }
    bool ver10() override { return false; }
    QString crashPlanPath() override { return crashPlan; }
    QString scanSnapCommonCfg() override { return scanSnapCfg; }

    QSet<Component> installed;
    bool everything = false;
    int windowsVersion = 10;
    bool backup = false;
    QString crashPlan;
    QString scanSnapCfg;
};

} // namespace qs::test
