#pragma once

// Builds the data model a test runs on. By default its data folder lies below
// the test's temporary folder and the program kind is fixed (Other), so no
// test depends on the real data folder or on the running program's name;
// services a test does not set are the process defaults. Header only: the
// test areas that use it link the data library, the support library does not.
#include "data/core/BasicDataCoreAccess.h"
#include "data/core/DataModel.h"
#include "support/TestEnv.h"

#include <memory>
#include <optional>

namespace qs::test {

class DataModelBuilder {
public:
    DataModelBuilder()
    {
        m_services.dataRoot = tempPath(QStringLiteral("data"));
        m_services.program = ProgramKind::Other;
        m_services.programSet = true;
    }

    DataModelBuilder& dataRoot(const QString& path)
    {
        m_services.dataRoot = path;
        return *this;
    }
    DataModelBuilder& program(ProgramKind kind)
    {
        m_services.program = kind;
        return *this;
    }
    DataModelBuilder& user(const QString& name)
    {
        m_services.userName = name;
        return *this;
    }
    DataModelBuilder& dpi(int value)
    {
        m_services.dpi = value;
        return *this;
    }
    DataModelBuilder& clock(Clock& clock)
    {
        m_services.clock = &clock;
        return *this;
    }
    DataModelBuilder& messages(MessageService& messages)
    {
        m_services.messages = &messages;
        return *this;
    }
    DataModelBuilder& shell(Shell& shell)
    {
        m_services.shell = &shell;
        return *this;
    }
    DataModelBuilder& registry(RegistryStore& registry)
    {
        m_services.registry = &registry;
        return *this;
    }
    // Installs a basic data core whose shared folder is path.
    DataModelBuilder& sharedDir(const QString& path = tempPath(QStringLiteral("shared")))
    {
        m_sharedDir = path;
        return *this;
    }
    // The current user's groups (the users are not loaded).
    DataModelBuilder& groups(const TGroupIDArray& ids)
    {
        m_groups = ids;
        return *this;
    }

    const DataServices& services() const { return m_services; }

    std::unique_ptr<DataModel> build()
    {
        auto model = std::make_unique<DataModel>(m_services);
        finish(*model);
        return model;
    }
    // The process's model (InitializeData); FreeData releases it.
    DataModel& initialize()
    {
        DataModel& model = InitializeData(m_services);
        finish(model);
        return model;
    }
    // The basic data core the last build installed (sharedDir), else null.
    BasicDataCoreAccess* core() const { return m_core; }

private:
    void finish(DataModel& model)
    {
        m_core = nullptr;
        if (m_sharedDir) {
            auto core = std::make_unique<BasicDataCoreAccess>();
            core->sharedDir = *m_sharedDir;
            m_core = core.get();
            model.setDataCore(std::move(core));
        }
        if (m_groups)
            model.SetUserGroupIDs(*m_groups);
    }

    DataServices m_services;
    std::optional<QString> m_sharedDir;
    std::optional<TGroupIDArray> m_groups;
    BasicDataCoreAccess* m_core = nullptr;
};

} // namespace qs::test
