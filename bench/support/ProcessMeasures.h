// What the benchmarks measure of their own process: CPU time and resident memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace jex::bench {

// CPU seconds (user + system) of the whole process so far.
inline double ProcessCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
}

inline double ResidentMegabytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace jex::bench
