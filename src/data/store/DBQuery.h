#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The data model's database query: forward-only (rows are read once, in
// order, and the driver need not keep them) and always with bound values,
// so no value ever becomes part of the statement's text.
namespace qs {

class TMyDBQuery : public QSqlQuery {
public:
    explicit TMyDBQuery(const QSqlDatabase& ADatabase = QSqlDatabase::database());

    // Prepares ASQL; values go in with Bind.
    bool Prepare(const QString& ASQL);
    void Bind(const QString& APlaceholder, const QVariant& AValue)
    {
        bindValue(APlaceholder, AValue);
    }
    // Runs the prepared statement; false on an error (see lastError()).
    bool FastOpen();
    // The current row's column of that name; an invalid value when none.
    QVariant FieldByName(const QString& AName) const { return value(AName); }
};

} // namespace qs
