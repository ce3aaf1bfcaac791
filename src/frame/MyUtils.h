#pragma once

// The suite's utility functions in one include, for callers that want them all.
#include "frame/MyUtilsFiles.h"
#include "frame/MyUtilsPaths.h"
#include "frame/MyUtilsRegistry.h"
#include "frame/MyUtilsShell.h"
#include "frame/MyUtilsStrings.h"
#include "frame/MyUtilsSystem.h"
