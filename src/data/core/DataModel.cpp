/*
 * Implements the data model. The service getters fall back to the process defaults when none were
 * given. The configuration, users, groups, settings and full data core are created on first
 * access. The constructor detects the program kind unless it was given, then installs the cabinet
 * naming. One process-wide model lives in a function-local static that InitializeData replaces,
 * GetDataModel creates on demand and FreeData destroys.
 */
#include "data/core/DataModel.h"

#include "data/cabinets/Cabinets.h"
#include "data/cabinets/Favorites.h"
#include "data/cabinets/Templates.h"
#include "data/core/BasicDataCoreAccess.h"
#include "data/core/ConfigFile.h"
#include "data/core/DataCore.h"
#include "data/core/Users.h"
#include "data/jobs/ConvertJobs.h"
#include "data/jobs/ScanJobs.h"
#include "data/naming/CustomLists.h"
#include "data/naming/Namings.h"
#include "data/settings/Settings.h"
#include "frame/AppCore.h"
#include "frame/AppCoreEnvironment.h"
#include "frame/MyUtilsSystem.h"
#include "platform/CacheReset.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"
#include "platform/MessageService.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

namespace qs {

ProgramKind DetectProgramKind()
{
    // The checks run in this order and the first match wins; no match gives Other.
    if (IsQuillstackApp())
        return ProgramKind::Main;
    if (IsQsSAOApp())
        return ProgramKind::SaveOpen;
    if (IsVellAgentApp())
        return ProgramKind::Agent;
    if (IsQuillstackAdminApp())
        return ProgramKind::Admin;
    if (IsVellConvertApp())
        return ProgramKind::Converter;
    if (IsVellConvertAgentApp())
        return ProgramKind::ConverterAgent;
    return ProgramKind::Other;
}

DataModel::DataModel(DataServices services)
    : m_services(std::move(services)), m_dataCore(std::make_unique<BasicDataCoreAccess>())
{
    // Other is also the default value, so programSet is what tells an explicit Other from no
    // program given.
    if (!m_services.programSet) {
        m_services.program = DetectProgramKind();
        m_services.programSet = true;
    }
    installCabinetNaming();
}

DataModel::~DataModel()
{
    // Collections first: their items may still reach the model.
    freeConvertData();
    // The collections are freed before settings, groups, users and configuration, the reverse of
    // how the start-up loads them.
    freeScanData();
    freeCabinetData();
    freeNamingData();
    m_settings.reset();
    m_groups.reset();
    m_users.reset();
    m_config.reset();
}

TSettings& DataModel::Settings()
{
    if (!m_settings)
        m_settings = std::make_unique<TSettings>(*this);
    return *m_settings;
}

TConfigFile& DataModel::Config()
{
    if (!m_config)
        m_config = std::make_unique<TConfigFile>(dataRoot());
    return *m_config;
}

TUsers& DataModel::Users()
{
    if (!m_users)
        m_users = std::make_unique<TUsers>(*this);
    return *m_users;
}

TGroups& DataModel::Groups()
{
    if (!m_groups)
        m_groups = std::make_unique<TGroups>(*this);
    return *m_groups;
}

Clock& DataModel::clock() const
{
    // Each getter returns the injected service when one was given, else the process default; the
    // same holds for the next four.
    return m_services.clock ? *m_services.clock : qs::clock();
}

MessageService& DataModel::messages() const
{
    return m_services.messages ? *m_services.messages : qs::messageService();
}

Shell& DataModel::shell() const
{
    return m_services.shell ? *m_services.shell : qs::shell();
}

RegistryStore& DataModel::registry() const
{
    return m_services.registry ? *m_services.registry : qs::registry();
}

CredentialStore& DataModel::credentials() const
{
    return m_services.credentials ? *m_services.credentials : qs::credentialStore();
}

int DataModel::dpi() const
{
    // Zero or a negative DPI falls back to the screen's value.
    return m_services.dpi > 0 ? m_services.dpi : ScreenPixelsPerInch;
}

int DataModel::ScaleByDpi(int value) const
{
    // The product is taken in 64 bits so value × dpi cannot overflow int before the division. For
    // example, a DPI twice the design value scales 10 to 20.
    return roundHalfEven(qint64(value) * dpi(), DesignPixelsPerInch);
}

QString DataModel::userName() const
{
    return m_services.userName.isEmpty() ? GetWindowsUserName() : m_services.userName;
}

QString DataModel::dataRoot() const
{
    return m_services.dataRoot.isEmpty() ? GetDataRootPath() : m_services.dataRoot;
}

int DataModel::showMessage(const MessageRequest& request) const
{
    return messages().show(request);
}

bool DataModel::IsUserSettingsProgram() const
{
    const ProgramKind p = program();
    return p == ProgramKind::Main || p == ProgramKind::SaveOpen || p == ProgramKind::Agent;
}

void DataModel::setDataCore(std::unique_ptr<DataCoreAccess> core)
{
    // The full-core pointer is recomputed on every install, so it is null whenever the installed
    // core is not a TDataCore.
    m_dataCore = core ? std::move(core) : std::make_unique<BasicDataCoreAccess>();
    m_fullCore = dynamic_cast<TDataCore*>(m_dataCore.get());
}

TDataCore& DataModel::DataCore()
{
    // The first call replaces whatever core is installed, for example a test's basic one, with a
    // new TDataCore.
    if (!m_fullCore)
        setDataCore(std::make_unique<TDataCore>(*this));
    return *m_fullCore;
}

void DataModel::SetUserGroupIDs(const TGroupIDArray& ids)
{
    m_userGroupIDs = ids;
    // For example, [1, 3, 5] makes group 5 active; an empty list gives 0.
    m_activeGroupID = ids.isEmpty() ? 0 : ids.last();
}

namespace {

std::unique_ptr<DataModel>& processModel()
{
    // A function-local static is created on first call, so it exists before any caller that runs
    // during static initialisation.
    static std::unique_ptr<DataModel> model;
    return model;
}

// A cache reset runs FreeData, so tests start from no model.
QS_REGISTER_CACHE_RESET(&FreeData);

} // namespace

DataModel& InitializeData(DataServices services)
{
    // Replacing the model destroys the earlier one; references taken from it no longer point at a
    // live object.
    processModel() = std::make_unique<DataModel>(std::move(services));
    return *processModel();
}

DataModel& GetDataModel()
{
    // Without InitializeData, the model is built with default services.
    if (!processModel())
        processModel() = std::make_unique<DataModel>();
    return *processModel();
}

void FreeData()
{
    processModel().reset();
}

TConfigFile& GetConfigFile()
{
    return GetDataModel().Config();
}

TUsers& GetUsers()
{
    return GetDataModel().Users();
}

TGroups& GetGroups()
{
    return GetDataModel().Groups();
}

} // namespace qs
