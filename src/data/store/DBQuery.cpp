/*
 * Wraps QSqlQuery so each query is forward-only and runs through Prepare, Bind and FastOpen.
 */
#include "data/store/DBQuery.h"

namespace qs {

TMyDBQuery::TMyDBQuery(const QSqlDatabase& ADatabase) : QSqlQuery(ADatabase)
{
    setForwardOnly(true);
}

bool TMyDBQuery::Prepare(const QString& ASQL)
{
    setForwardOnly(true);
    return prepare(ASQL);
}

bool TMyDBQuery::FastOpen()
{
    return exec();
}

} // namespace qs
