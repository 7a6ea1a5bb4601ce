/*
 * Starts a child process with posix_spawnp, building its environment and argument list as char*
 * arrays that point into strings kept alive until the spawn returns, and sending its standard
 * output and error into one log file.
 */
#include "support/SpawnLogged.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace jex::test {

// Arguments come by value so that data() yields the mutable char* that argv needs.
pid_t SpawnLogged(std::vector<std::string> arguments, const std::vector<std::string>& changes, const std::string& log,
                  int closeInChild) {
  std::vector<std::string> environment;
  // Only "NAME=value" changes add entries; a bare name adds nothing.
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) environment.push_back(change);
  // An inherited variable is dropped when any change names it, setting or removing: with
  // {"LANG=C", "DISPLAY"}, the old LANG gives way to the new one and DISPLAY goes.
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    const bool changed = std::any_of(changes.begin(), changes.end(), [&](const std::string& change) {
      return change.substr(0, change.find('=')) == name;
    });
    if (!changed) environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the log is opened truncated as descriptor 1, then descriptor 2 is made a copy of
  // it, so both streams share one file and one offset.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
  pid_t pid = -1;
  // posix_spawnp looks argv[0] up on PATH when it has no slash; any error yields -1.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace jex::test
