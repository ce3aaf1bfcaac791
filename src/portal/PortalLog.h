#pragma once
#include <QLoggingCategory>
// The portal client's log category ("qs.portal"); warnings reach the program's log.
Q_DECLARE_LOGGING_CATEGORY(lcPortal)
