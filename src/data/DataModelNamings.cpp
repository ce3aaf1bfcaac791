// The naming rules and custom lists of the data model.
#include "data/CustomLists.h"
#include "data/DataModel.h"
#include "data/Namings.h"

namespace qs {

// Made on the first call and kept until freeNamingData, so callers can reach it at any time; it is
// built with a reference to this model.
TNamings& DataModel::Namings()
{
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

void DataModel::LoadNamingData()
{
    Namings().LoadNamings();
    Namings().AddDefault();
    CustomLists().LoadCustomLists();
}

// Afterwards the next Namings() or CustomLists() call builds a fresh, unloaded object, and the
// naming cabinets stay unset until setNamingCabinets runs again.
void DataModel::freeNamingData()
{
    m_customLists.reset();
    m_namings.reset();
    m_namingCabinets.reset();
}

} // namespace qs
