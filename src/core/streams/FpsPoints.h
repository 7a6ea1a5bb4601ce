// A rate measured at a time: the sample clock's history as a typed array.
#pragma once

#include "core/util/DataStore.h"
#include "core/util/cpHighTime.h"

struct frames_per_second_point_t {
  cpHighTime time;
  double frames_per_second;
};
JEX_DATA_STORE_RECORD(FPSPointDataStore_base, frames_per_second_point_t, "frames_per_second_point_t");
JEX_DATA_STORE_WRAPPER(FPSPointDataStore, FPSPointDataStore_base);
