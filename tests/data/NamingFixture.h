#pragma once

// A data model for naming tests: a temporary data folder, a fixed clock and
// user, and cabinets the FOLDER fields can find.
#include "data/core/BasicDataCoreAccess.h"
#include "data/core/DataModel.h"
#include "data/naming/Namings.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"

#include <QMap>

#include <memory>

namespace qs::test {

class FakeNamingCabinets : public NamingCabinetAccess {
public:
    std::optional<TNamingCabinet> FindCabinet(const QString& AName) const override
    {
        const auto it = cabinets.find(AName.toLower());
        if (it == cabinets.end())
            return std::nullopt;
        return *it;
    }
    QString AdvancedDrawerPath(const TNamingCabinet& ACab, const QString& ADrawerName) const override
    {
        return ACab.Path + QStringLiteral("/Advanced/") + ADrawerName;
    }
    QMap<QString, TNamingCabinet> cabinets; // by lower-case name
};

class NamingModel {
public:
    NamingModel()
    {
        DataServices s;
        s.dataRoot = tempPath(QStringLiteral("data"));
        s.userName = QStringLiteral("alice");
        s.program = ProgramKind::Other;
        s.programSet = true;
        s.clock = &clock;
        model = std::make_unique<DataModel>(s);
        auto core = std::make_unique<BasicDataCoreAccess>();
        core->sharedDir = tempPath(QStringLiteral("shared"));
        dataCore = core.get();
        model->setDataCore(std::move(core));
        model->SetUserGroupIDs({1});
        auto c = std::make_unique<FakeNamingCabinets>();
        cabinets = c.get();
        model->setNamingCabinets(std::move(c));
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589))};
    std::unique_ptr<DataModel> model;
    BasicDataCoreAccess* dataCore = nullptr;
    FakeNamingCabinets* cabinets = nullptr;
};

} // namespace qs::test
