// The sqlite3 command-line tool as an outside check of the databases the
// program writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace jex::test {

inline constexpr char kSqlite3Tool[] = "/usr/bin/sqlite3";

inline bool HaveSqlite3Tool() { return access(kSqlite3Tool, X_OK) == 0; }

// Runs the tool on a file with the script; its output, or "" when it failed
// (the test fails then too).
inline std::string Sqlite3(const std::string& file, const std::string& sql) {
  const std::string script = file + ".sql";
  std::ofstream(script) << sql << "\n";
  std::string command = kSqlite3Tool;
  command.append(" -batch '").append(file).append("' < '").append(script).append("' 2>&1");
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    if (pclose(pipe) != 0) ADD_FAILURE() << "sqlite3 failed: " << output;
  }
  std::filesystem::remove(script);
  return output;
}

}  // namespace jex::test
