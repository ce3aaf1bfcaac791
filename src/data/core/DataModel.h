#pragma once

#include "data/core/DataCoreAccess.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace qs {

class Clock;
class CredentialStore;
class TConfigFile;
class TGroups;
class TNamings;
class TCustomLists;
class TScanJobs;
class TOCRJobs;
class TConvertJobs;
class NamingCabinetAccess;
class TCabinets;
class TTemplates;
class TFavorites;
class TSettings;
class TDataCore;
class TUsers;
class MessageService;
class RegistryStore;
class Shell;
struct MessageRequest;

// Which suite program runs; decides view-state handling and change notices.
enum class ProgramKind { Other, Main, SaveOpen, Agent, Admin, Converter, ConverterAgent };

// The kind of the running program, from its file name.
ProgramKind DetectProgramKind();

// The services the data model uses. A null pointer or an empty value means
// the process default (the platform's clock, message service, shell,
// registry and credential store; the screen's DPI; the running program; the
// logged-on user; the suite's data folder).
struct DataServices {
    Clock* clock = nullptr;
    MessageService* messages = nullptr;
    Shell* shell = nullptr;
    RegistryStore* registry = nullptr;
    CredentialStore* credentials = nullptr;
    int dpi = 0;
    ProgramKind program = ProgramKind::Other;
    bool programSet = false; // program was given; else detected
    QString userName;
    QString dataRoot;
};

using TGroupIDArray = QList<int>;

// The context of the data model: it owns the configuration file, users,
// groups, settings and collections and hands them their services. Tests build
// a fresh one per test; the program has one, made by InitializeData.
//
// What the model deletes: records come from other computers and shared
// folders, so a stored name or path never decides alone what goes. Whole
// folders go in three places only: an index folder the suite made
// (TCabinet::DeleteIndexDir, under IsIndexFolderAllowed), the local copy of
// one shared folder below "<data>/Shared" (TDataCore::CopySharedFolder, the
// name one path part) and a job's own history folder, to the trash
// (TConvertJob::DeleteJob). The transaction folders and "<data>/Import" are
// emptied, never removed. Below all of these, the file utilities refuse to
// delete a protected root or a folder above one (MyUtilsFiles.h).
class DataModel {
public:
    explicit DataModel(DataServices services = {});
    ~DataModel();
    DataModel(const DataModel&) = delete;
    DataModel& operator=(const DataModel&) = delete;

    // ---- services ----
    Clock& clock() const;
    MessageService& messages() const;
    Shell& shell() const;
    RegistryStore& registry() const;
    CredentialStore& credentials() const;
    int dpi() const;
    int ScaleByDpi(int value) const;
    ProgramKind program() const { return m_services.program; }
    QString userName() const;
    // The suite's data folder, without a trailing "/".
    QString dataRoot() const;
    int showMessage(const MessageRequest& request) const;

    // The suite main program, its Save/Open dialog program or its agent:
    // the programs that keep a per-user view state.
    bool IsUserSettingsProgram() const;
    bool IsAdminProgram() const { return program() == ProgramKind::Admin; }

    // ---- data core ----
    DataCoreAccess& dataCore() const { return *m_dataCore; }
    // Installs the data core (owned); nullptr restores the basic one.
    void setDataCore(std::unique_ptr<DataCoreAccess> core);
    // The full data core, installed on first use in place of the basic one.
    TDataCore& DataCore();

    // ---- configuration, users and groups (created on first use) ----
    TConfigFile& Config();
    TUsers& Users();
    TGroups& Groups();
    // The user's settings records (TSettings, made on first use).
    TSettings& Settings();

    // ---- current user's groups ----
    // Group 1, then the user's other groups ascending; empty until the users load.
    const TGroupIDArray& UserGroupIDs() const { return m_userGroupIDs; }
    // The last entry of UserGroupIDs; 0 until the users load.
    int ActiveGroupID() const { return m_activeGroupID; }
    void SetUserGroupIDs(const TGroupIDArray& ids);

    // ---- naming rules and custom lists (created on first use) ----
    TNamings& Namings();
    TCustomLists& CustomLists();
    // Cabinets as the naming fields see them: the model's cabinets, installed
    // on creation; tests may install another.
    NamingCabinetAccess* namingCabinets() const { return m_namingCabinets.get(); }
    void setNamingCabinets(std::unique_ptr<NamingCabinetAccess> cabinets);

    // ---- scan and OCR profiles (created on first use) ----
    TScanJobs& ScanJobs();
    TOCRJobs& OCRJobs();
    // ---- cabinets, folder templates and favourites (created on first use) ----
    TCabinets& Cabinets();
    TTemplates& Templates();
    TFavorites& Favorites();
    // Converts their older files once and loads the three collections: the
    // data core's start-up step for them.
    void LoadCabinetData();

    // ---- conversion jobs (created on first use) ----
    TConvertJobs& ConvertJobs();

private:
    void freeNamingData();
    void freeScanData();
    void freeCabinetData();
    void installCabinetNaming();
    void freeConvertData();
    std::unique_ptr<TConvertJobs> m_convertJobs;
    std::unique_ptr<TScanJobs> m_scanJobs;
    std::unique_ptr<TOCRJobs> m_ocrJobs;
    DataServices m_services;
    std::unique_ptr<DataCoreAccess> m_dataCore;
    TDataCore* m_fullCore = nullptr; // m_dataCore when that is a TDataCore
    std::unique_ptr<TConfigFile> m_config;
    std::unique_ptr<TUsers> m_users;
    std::unique_ptr<TGroups> m_groups;
    std::unique_ptr<TSettings> m_settings;
    TGroupIDArray m_userGroupIDs;
    int m_activeGroupID = 0;

    // naming rules and custom lists
    std::unique_ptr<NamingCabinetAccess> m_namingCabinets;
    std::unique_ptr<TNamings> m_namings;
    std::unique_ptr<TCustomLists> m_customLists;

    // cabinets, folder templates and favourites
    std::unique_ptr<TCabinets> m_cabinets;
    std::unique_ptr<TTemplates> m_templates;
    std::unique_ptr<TFavorites> m_favorites;
};

// The process's data model: InitializeData creates it (replacing an earlier
// one), GetDataModel returns it (created with default services on first
// use), FreeData frees it (shut-down; tests through the cache reset).
DataModel& InitializeData(DataServices services = {});
DataModel& GetDataModel();
void FreeData();

// The members of the process's data model.
TConfigFile& GetConfigFile();
TUsers& GetUsers();
TGroups& GetGroups();

} // namespace qs
