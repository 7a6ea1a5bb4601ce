// What the benchmarks without windows share: their "name: value unit"
// lines, wall-clock seconds and the way they give up.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace jex::bench {

inline double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline void Print(const std::string& name, double value, const char* unit) {
  std::printf("%s: %.3f %s\n", name.c_str(), value, unit);
  std::fflush(stdout);
}

// Says why on stderr, after the program's name, and exits with 1.
[[noreturn]] inline void Die(const char* program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  std::exit(1);
}

}  // namespace jex::bench
