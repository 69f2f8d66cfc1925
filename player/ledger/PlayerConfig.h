// The configuration aggregate as the player libraries read it (null before
// the tables are built).
#pragma once

#include "config/tables/Tables.h"
#include "framework/core/DataTableModule.h"

inline const cfg::Tables* PlayerConfig() { return DataTableModule::Tables(); }
