// Command tables an emulated pod answers from.
#pragma once

#include <string>
#include <vector>

namespace podsim {

struct SimCommand {
  std::string name;
  unsigned id = 0;
  std::string arguments;  // signature of what the PC sends
  std::string reply;      // signature of what the pod answers
};

// The base command sets every pod speaks: the current one (ids 0-12) and the
// legacy one (ids 0-29).
const std::vector<SimCommand>& SimCurrentBaseCommands();
const std::vector<SimCommand>& SimLegacyBaseCommands();

}  // namespace podsim
