// Starts another program for a test, as a shell would, its output kept in a file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace jex::test {

// Starts `arguments[0]` (a path, or a name looked up on PATH) with the test's
// environment changed by `changes`: "NAME=value" sets a variable, a bare
// "NAME" removes it. Standard output and error go to `log`; `closeInChild`,
// when given, is closed in the new process. The process id, or -1.
pid_t SpawnLogged(std::vector<std::string> arguments, const std::vector<std::string>& changes, const std::string& log,
                  int closeInChild = -1);

}  // namespace jex::test
