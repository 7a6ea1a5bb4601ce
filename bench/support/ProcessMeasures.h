// The resident memory of the benchmark's own process.
#pragma once

#include <unistd.h>

#include <fstream>

namespace jex::bench {

inline double ResidentMegabytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace jex::bench
