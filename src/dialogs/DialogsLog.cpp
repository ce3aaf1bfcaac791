/*
 * Defines the suite dialogs' log category that the header declares.
 */
#include "dialogs/DialogsLog.h"

Q_LOGGING_CATEGORY(lcDialogs, "qs.dialogs")
