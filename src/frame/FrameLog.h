#pragma once
#include <QLoggingCategory>
// The frame's log category ("qs.frame"); warnings reach the program's log.
Q_DECLARE_LOGGING_CATEGORY(lcFrame)
