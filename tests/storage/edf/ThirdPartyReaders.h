// Third-party EDF readers from Debian, as oracles: MNE (python3-mne through
// /usr/bin/python3) and EDFlib (libedf-dev).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace edf_test {

struct MneView {
  std::string skipped;  // why MNE could not be used; empty when it was
  std::string failure;  // MNE's output when it refused the file
  double sfreq = 0;
  long times = 0;
  std::map<std::string, std::vector<double>> channels;
  std::vector<std::pair<double, std::string>> annotations;
};
MneView ReadWithMne(const std::string& path, const std::vector<std::string>& channels);

struct EdflibView {
  std::string skipped;  // set when EDFlib is not built in
  int error = 0;        // EDFlib's error code when it refused the file
  int filetype = -1;
  int signals = 0;
  long long records = 0;
  std::vector<std::string> labels;
  std::vector<int> samples_per_record;
  std::map<std::string, std::vector<int>> digital;
  std::map<std::string, std::vector<double>> physical;
};
EdflibView ReadWithEdflib(const std::string& path);

}  // namespace edf_test
