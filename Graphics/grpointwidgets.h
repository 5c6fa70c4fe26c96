// The widgets the point items and the arrow item draw with.
#pragma once

#include "Graphics/grarrow.h"
#include "Graphics/grbargraph.h"
#include "Graphics/grled.h"
#include "Graphics/grlink.h"
#include "Graphics/grnumeric.h"
#include "Graphics/grqvbargraph.h"
