// The runtime that the open project keeps for the controller a cord names.
// Feeders of pages and charts call it from their own threads; the project
// hands out a counted reference, which the caller releases outside its own
// locks (the last release may stop the runtime's threads).
#pragma once

#include "model/defcord.h"
#include "model/project_mgr.h"

// None when no project is open or it keeps no runtime for the controller.
RuntimeRef projectRuntimeOf(const DefCord& cord);
