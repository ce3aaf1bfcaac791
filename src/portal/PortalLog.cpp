/*
 * Defines the "qs.portal" logging category that the portal client's messages are filed under.
 */
#include "portal/PortalLog.h"

Q_LOGGING_CATEGORY(lcPortal, "qs.portal")
