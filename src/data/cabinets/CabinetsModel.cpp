// The cabinets, folder templates and favourites of the data model, and the
// cabinets as the naming fields see them.
#include "data/cabinets/Cabinets.h"
#include "data/cabinets/Favorites.h"
#include "data/cabinets/Templates.h"
#include "data/core/DataCore.h"
#include "data/core/DataModel.h"
#include "data/naming/Namings.h"

#include <QDir>

namespace qs {

namespace {

// Hands the naming fields cabinets by name; each call looks the cabinet up again through
// Cabinets() and keeps only the model reference, so the model must outlive this object.
class CabinetsNamingAccess : public NamingCabinetAccess {
public:
    explicit CabinetsNamingAccess(DataModel& AModel) : FModel(AModel) {}

    std::optional<TNamingCabinet> FindCabinet(const QString& AName) const override
    {
        const TCabinet* c = FModel.Cabinets().Get_Item(AName);
        if (!c)
            return std::nullopt;
        // A missing name gives nullopt; a found cabinet is copied into a plain record of name,
        // path, type and layout.
        return TNamingCabinet{c->Name(), c->Path(), c->TypeID(), c->Data().LayoutID};
    }

    QString AdvancedDrawerPath(const TNamingCabinet& ACab,
                               const QString& ADrawerName) const override
    {
        const TCabinet* c = FModel.Cabinets().Get_Item(ACab.Name);
        return c ? c->GetDrawerPathFromName(ADrawerName) : QString();
    }

private:
    DataModel& FModel;
};

// True when the folder holds no "*.ini" file, which also holds when the folder is missing or
// unreadable, since QDir then lists nothing.
bool noItemFiles(const QString& AFolder)
{
    return QDir(AFolder).entryList({QStringLiteral("*.ini")}, QDir::Files).isEmpty();
}

} // namespace

// Made on first use with this model as owner and kept until freeCabinetData; Templates and
// Favorites follow the same pattern.
TCabinets& DataModel::Cabinets()
{
    if (!m_cabinets)
        m_cabinets = std::make_unique<TCabinets>(*this);
    return *m_cabinets;
}

TTemplates& DataModel::Templates()
{
    if (!m_templates)
        m_templates = std::make_unique<TTemplates>(*this);
    return *m_templates;
}

TFavorites& DataModel::Favorites()
{
    if (!m_favorites)
        m_favorites = std::make_unique<TFavorites>(*this);
    return *m_favorites;
}

void DataModel::installCabinetNaming()
{
    setNamingCabinets(std::make_unique<CabinetsNamingAccess>(*this));
}

// Cabinets are converted and loaded first; templates are converted per scope, local then shared,
// only where the old folder exists and the new one has no item file yet.
void DataModel::LoadCabinetData()
{
    TCabinets& cabinets = Cabinets();
    cabinets.ConvertToDB();
    cabinets.LoadCabinets();

    TTemplates& templates = Templates();
    for (bool shared : {false, true}) {
        const QString old = templates.OldTemplateDir(shared);
        if (!old.isEmpty() && QDir(old).exists() &&
            noItemFiles(templates.GetSettingsDir(shared, false)))
            templates.ConvertToDB(shared);
    }
    templates.LoadTemplates();

    // The collection loads itself when it is made; a conversion loads it
    // again. One more load is needed only by a collection made before.
    bool loaded = !m_favorites;
    // Worked case: with no collection before, loaded starts true and this call makes and loads it;
    // with one already made and no conversion below, loaded stays false and LoadFavorites reloads
    // it.
    TFavorites& favorites = Favorites();
    for (bool shared : {false, true}) {
        const QString old = favorites.OldFileName(shared);
        if (!old.isEmpty() &&
            TDataCore::NeedsOlderFileConversion(favorites.GetSettingsDir(shared, false), old)) {
            favorites.ConvertToDB(shared);
            loaded = true;
        }
    }
    if (!loaded)
        favorites.LoadFavorites();
}

// Freed in the reverse order LoadCabinetData makes them; the next accessor call makes a new, empty
// owner.
void DataModel::freeCabinetData()
{
    m_favorites.reset();
    m_templates.reset();
    m_cabinets.reset();
}

// Both go through GetDataModel, so they make the collection on first use like the accessors.
TTemplates& GetTemplates()
{
    return GetDataModel().Templates();
}

TFavorites& GetFavorites()
{
    return GetDataModel().Favorites();
}

} // namespace qs
