/*
 * Runs two outside readers on a file and returns what each one saw, for tests to compare.
 * ReadWithMne runs a Python script under the source directory through a shell pipe. Exit code 77
 * becomes a skip, any other failure keeps the output, and success parses its keyword lines.
 * ReadWithEdflib exists only when built with EDFlib; it reads every signal both as digital and as
 * physical samples. A non-empty skipped field means the caller should skip, not fail.
 */
#include "storage/edf/ThirdPartyReaders.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "support/TestPaths.h"

#ifdef JEX_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace edf_test {

MneView ReadWithMne(const std::string& path, const std::vector<std::string>& channels) {
  MneView view;
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) {
    view.skipped = "/usr/bin/python3 is not installed";
    return view;
  }
  std::string command =
      std::string(python) + " '" + jex::test::SourceDir() + "/tests/storage/edf/read_with_mne.py' '" + path + "'";
  for (const std::string& channel : channels) command += " '" + channel + "'";
  // Stderr is merged, so the script's own message becomes the skip reason or the failure text.
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    view.skipped = "cannot start " + command;
    return view;
  }
  std::string output;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    view.skipped = output;
    return view;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    view.failure = output.empty() ? "MNE failed" : output;
    return view;
  }
  std::istringstream lines(output);
  std::string line;
  // Each line begins with a keyword: sfreq, times, channel followed by a name and its values, or
  // annotation followed by onset, duration and text. The duration is read but not kept.
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "sfreq") {
      in >> view.sfreq;
    } else if (kind == "times") {
      in >> view.times;
    } else if (kind == "channel") {
      std::string name;
      in >> name;
      double value;
      while (in >> value) view.channels[name].push_back(value);
    } else if (kind == "annotation") {
      double onset, duration;
      in >> onset >> duration;
      std::string text;
      std::getline(in, text);
      // getline leaves the space that separated the text from the duration, and substr(1) drops
      // it.
      view.annotations.emplace_back(onset, text.empty() ? text : text.substr(1));
    }
  }
  return view;
}

EdflibView ReadWithEdflib(const std::string& path) {
  EdflibView view;
#ifndef JEX_HAVE_EDFLIB
  (void)path;
  view.skipped = "EDFlib (libedf-dev) was not found when this test was built";
#else
  auto header = std::make_unique<edf_hdr_struct>();
  if (edfopen_file_readonly(path.c_str(), header.get(), EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
    // On failure EDFlib puts its error code in filetype.
    view.error = header->filetype;
    return view;
  }
  view.filetype = header->filetype;
  view.signals = header->edfsignals;
  view.records = header->datarecords_in_file;
  for (int s = 0; s < header->edfsignals; ++s) {
    const auto& param = header->signalparam[s];
    std::string label = param.label;
    // Header labels are padded with spaces. An all-space label becomes empty, because npos + 1
    // wraps to 0.
    label.erase(label.find_last_not_of(' ') + 1);
    view.labels.push_back(label);
    view.samples_per_record.push_back(param.smp_in_datarecord);
    std::vector<int> digital(static_cast<size_t>(param.smp_in_file));
    std::vector<double> physical(digital.size());
    // Seeks back to sample 0 before each read, since both reads use the signal's one read
    // position.
    edfseek(header->handle, s, 0, EDFSEEK_SET);
    // A failed read leaves the vector empty, so callers get no values from it.
    if (edfread_digital_samples(header->handle, s, static_cast<int>(digital.size()), digital.data()) < 0)
      digital.clear();
    edfseek(header->handle, s, 0, EDFSEEK_SET);
    if (edfread_physical_samples(header->handle, s, static_cast<int>(physical.size()), physical.data()) < 0) {
      physical.clear();
    }
    view.digital[label] = digital;
    view.physical[label] = physical;
  }
  edfclose_file(header->handle);
#endif
  return view;
}

}  // namespace edf_test
