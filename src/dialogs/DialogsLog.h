#pragma once
#include <QLoggingCategory>
// The suite dialogs' log category ("qs.dialogs"); warnings reach the program's log.
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)
