#pragma once

// A data model on the test's temporary folders with a fake clock, the
// recording shell and an in-memory registry, and helpers for cabinet tests.
#include "data/cabinets/Cabinets.h"
#include "data/settings/Settings.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "support/FakeShell.h"
#include "support/TestDataModel.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace qs {

class CabinetTest : public testing::Test {
protected:
    void SetUp() override { build(ProgramKind::Other); }

    void build(ProgramKind program, const QString& userName = {})
    {
        model.reset();
        model = test::DataModelBuilder()
                    .program(program)
                    .clock(fakeClock)
                    .shell(test::shell())
                    .registry(registry)
                    .user(userName)
                    .sharedDir()
                    .groups({1})
                    .build();
        model->Settings().COMData.CabRootPath = test::tempPath(QStringLiteral("cabs"));
        model->Settings().COMData.IndexRootPath = test::tempPath(QStringLiteral("indexes"));
    }

    TCabinets& cabs() { return model->Cabinets(); }

    // A fresh model over the same folders, its cabinets loaded from the files.
    TCabinets& reload(ProgramKind program = ProgramKind::Other)
    {
        build(program);
        cabs().LoadCabinets();
        return cabs();
    }

    static QString folder(const QString& relative) { return test::tempPath(relative); }

    static void writeUtf8(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    ManualClock fakeClock;
    MemoryRegistry registry;
    std::unique_ptr<DataModel> model;
};

} // namespace qs
