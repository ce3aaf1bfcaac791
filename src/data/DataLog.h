#pragma once
#include <QLoggingCategory>
// The data model's log category ("qs.data"); warnings reach the program's log.
Q_DECLARE_LOGGING_CATEGORY(lcData)
