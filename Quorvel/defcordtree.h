// The project tree's model lives in QVAPPS/deftree/ (qvdeftree), where the
// page dialogs' point selectors reach it too.
#pragma once

#include "QVAPPS/deftree/defcordtree.h"
