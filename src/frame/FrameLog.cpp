/*
 * Gives lcFrame its single definition, shared by every file that includes FrameLog.h.
 */
#include "frame/FrameLog.h"

Q_LOGGING_CATEGORY(lcFrame, "qs.frame")
