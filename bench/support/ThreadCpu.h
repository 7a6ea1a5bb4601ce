// CPU time of this process and of each of its threads, for benchmarks that
// run beside other work on a shared machine: a thread's time comes from the
// scheduler's own count in nanoseconds (/proc/self/task/<id>/schedstat), or
// from the clock ticks of .../stat where the kernel keeps no such count.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

namespace bench {

// The ids of this process's threads now.
inline std::set<int> Threads() {
  std::set<int> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    closedir(dir);
  }
  return ids;
}

inline std::set<int> Minus(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> out;
  for (int id : a)
    if (!b.count(id)) out.insert(id);
  return out;
}

namespace detail {

inline bool ReadTaskFile(int tid, const char* name, char* text, size_t size) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/" + name;
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return false;  // the thread has ended
  const size_t got = std::fread(text, 1, size - 1, file);
  std::fclose(file);
  text[got] = '\0';
  return got > 0;
}

}  // namespace detail

// CPU seconds (user and system) of one thread of this process; 0 once it has ended.
inline double ThreadCpuSeconds(int tid) {
  char text[1024];
  unsigned long long nanoseconds = 0;
  if (detail::ReadTaskFile(tid, "schedstat", text, sizeof text) && std::sscanf(text, "%llu", &nanoseconds) == 1)
    return static_cast<double>(nanoseconds) * 1e-9;
  if (!detail::ReadTaskFile(tid, "stat", text, sizeof text)) return 0;
  // Fields after the name (which may hold blanks): utime is field 14, stime 15.
  const char* after = std::strrchr(text, ')');
  unsigned long long utime = 0, stime = 0;
  if (!after || std::sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
    return 0;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline double CpuSeconds(const std::set<int>& threads) {
  double sum = 0;
  for (int tid : threads) sum += ThreadCpuSeconds(tid);
  return sum;
}

// How often a thread went to sleep of its own accord (each is a wake-up later).
inline double ThreadSleeps(int tid) {
  char text[4096];
  if (!detail::ReadTaskFile(tid, "status", text, sizeof text)) return 0;
  const char* line = std::strstr(text, "voluntary_ctxt_switches:");
  double count = 0;
  if (line && line != text && line[-1] == '\n') std::sscanf(line, "voluntary_ctxt_switches: %lf", &count);
  return count;
}

// The thread's name ("pod-packets", say), or "thread" when it has none or has ended.
inline std::string ThreadName(int tid) {
  char text[64];
  if (!detail::ReadTaskFile(tid, "comm", text, sizeof text)) return "thread";
  std::string name = text;
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  return name.empty() ? "thread" : name;
}

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The machine's load over the last minute, to print beside CPU figures.
inline double LoadAverage() {
  double load = -1;
  if (FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = -1;
    std::fclose(file);
  }
  return load;
}

}  // namespace bench
