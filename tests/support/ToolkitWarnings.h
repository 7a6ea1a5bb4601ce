// The toolkit's own complaints (GTK's warnings and critical messages, such as
// a control given less room than its theme's minimum), recorded instead of
// only printed.
#pragma once

#include <string>
#include <vector>

namespace jex::test {

// Records every warning of the toolkit while it lives.
class ToolkitWarnings {
 public:
  ToolkitWarnings();
  ~ToolkitWarnings();
  ToolkitWarnings(const ToolkitWarnings&) = delete;
  ToolkitWarnings& operator=(const ToolkitWarnings&) = delete;
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

}  // namespace jex::test
