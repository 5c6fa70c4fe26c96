// The widgets the point items and the arrow item draw with.
#pragma once

#include "Graphics/grarrow.h"
#include "Graphics/items/grbargraph.h"
#include "Graphics/items/grled.h"
#include "Graphics/items/grlink.h"
#include "Graphics/items/grnumeric.h"
#include "Graphics/items/grqvbargraph.h"
