#pragma once

// A data model for naming tests: a temporary data folder, a fixed clock and
// user, and cabinets the FOLDER fields can find.
#include "data/naming/Namings.h"
#include "platform/Clock.h"
#include "support/TestDataModel.h"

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
    QString AdvancedDrawerPath(const TNamingCabinet& ACab,
                               const QString& ADrawerName) const override
    {
        return ACab.Path + QStringLiteral("/Advanced/") + ADrawerName;
    }
    QMap<QString, TNamingCabinet> cabinets; // by lower-case name
};

class NamingModel {
public:
    NamingModel()
    {
        DataModelBuilder b;
        model = b.user(QStringLiteral("alice")).clock(clock).sharedDir().groups({1}).build();
        dataCore = b.core();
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
