// The naming rules and custom lists of the data model.
#include "data/core/DataCore.h"
#include "data/core/DataModel.h"
#include "data/naming/CustomLists.h"
#include "data/naming/NamingLoads.h"
#include "data/naming/Namings.h"
#include "frame/MyUtilsPaths.h"

namespace qs {

TNamings& DataModel::Namings()
{
    // The rules are created on first access. After freeNamingData resets them, the next call
    // builds a new, empty collection.
    if (!m_namings)
        m_namings = std::make_unique<TNamings>(*this);
    return *m_namings;
}

TCustomLists& DataModel::CustomLists()
{
    if (!m_customLists)
        m_customLists = std::make_unique<TCustomLists>(*this);
    return *m_customLists;
}

void DataModel::setNamingCabinets(std::unique_ptr<NamingCabinetAccess> cabinets)
{
    m_namingCabinets = std::move(cabinets);
}

void DataModel::freeNamingData()
{
    m_customLists.reset();
    m_namings.reset();
    m_namingCabinets.reset();
}

QString OldSharedGroupDirOf(const DataModel& AModel)
{
    // When the model's data core is not a TDataCore, the result is empty and the shared conversion
    // below is skipped.
    const auto* core = dynamic_cast<const TDataCore*>(&AModel.dataCore());
    return core ? core->OldSharedGroupDir : QString();
}

void LoadNamingRules(DataModel& AModel)
{
    TNamings& namings = AModel.Namings();
    // The older files convert once: only while no rule file exists yet.
    const QString local =
        IncludePathDelimiter(AModel.dataRoot()) + QStringLiteral("NamingOptions.ini");
    if (TDataCore::NeedsOlderFileConversion(namings.GetSettingsDir(false, false), local))
        namings.ConvertToDB(false);
    const QString oldShared = OldSharedGroupDirOf(AModel);
    const QString sharedFolder = namings.GetSettingsDir(true, false);
    // The shared conversion runs only when there is both an older shared folder and a current
    // shared settings folder.
    if (!oldShared.trimmed().isEmpty() && !sharedFolder.isEmpty() &&
        TDataCore::NeedsOlderFileConversion(sharedFolder, IncludePathDelimiter(oldShared) +
                                                              QStringLiteral("NamingOptions.ini")))
        namings.ConvertToDB(true);
    namings.LoadNamings();
    // This runs after the load, so the default rule is added only when no file supplied any rule.
    namings.AddDefault();
}

void LoadCustomListsOf(DataModel& AModel)
{
    AModel.CustomLists().LoadCustomLists();
}

void AddNamingCollectionLoads(std::vector<TDataCore::CollectionLoad>& ALoads)
{
    ALoads.push_back({QStringLiteral("H2"), &LoadNamingRules});
    ALoads.push_back({QStringLiteral("H3"), &LoadCustomListsOf});
}

} // namespace qs
