// The kind of match the table plays. One process-wide value (CGlobal::PoolMode) chooses the mode
// of the next match; the table keeps its own copy, so the enumeration lives with the table.
#pragma once
#include "physics/enums.h"
