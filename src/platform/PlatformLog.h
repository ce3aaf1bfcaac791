#pragma once
#include <QLoggingCategory>
// The host services' log category ("qs.platform"); warnings reach the program's log.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
