// Reading a day-long recording (3 channels at 400 Hz) in 2-second windows,
// as the baseline analysis does, from each format the readers open, beside a
// plain sequential read of the same bytes in the same run (page cache warm
// for both). Also the reading's peak memory for a short and a long
// recording of each format: it should not grow with the length; the chunk
// blocks read per window (about one); and the day of the application's
// files read without and with a pause of an hour (the ratio at most 1.2).
//   readers_bench [--quick] [--dir PATH]
// Prints "name: value unit" lines.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "storage/container/zvfs.h"
#include "storage/datafiles/ChunkStreamFile.h"
#include "storage/datafiles/CreateDataFile.h"
#include "storage/datafiles/RecordingFixtures.h"
#include "support/BenchReport.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace recording_fixture;

constexpr double kRate = 400.0;

using jex::bench::Print;
double Seconds(Clock::time_point since) { return jex::bench::SecondsSince(since); }
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
[[noreturn]] void Die(const std::string& what) { jex::bench::Die("readers_bench", what); }

std::vector<std::string> FilesOf(const std::string& path) {
  std::vector<std::string> files;
  if (std::filesystem::is_directory(path)) {
    for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path().string());
  } else {
    files.push_back(path);
  }
  return files;
}

int64_t BytesOf(const std::string& path) {
  int64_t bytes = 0;
  for (const std::string& file : FilesOf(path)) bytes += static_cast<int64_t>(std::filesystem::file_size(file));
  return bytes;
}

// Plain read() of every byte, 1 MiB at a time.
double PlainRead(const std::string& path) {
  std::vector<char> buffer(1 << 20);
  const auto start = Clock::now();
  for (const std::string& file : FilesOf(path)) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Die("cannot open " + file);
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
    close(fd);
  }
  return Seconds(start);
}

// The process's resident memory now and its peak since the last reset, in kB.
int64_t StatusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field));
  }
  return -1;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Reading {
  int64_t samples = 0;
  int64_t windows = 0;
  int64_t blocks = 0;  // chunk blocks taken from the files
};

// Opens the recording through the factory and reads every channel in
// 2-second windows from its start to its end.
Reading ReadAllWindows(const std::string& path) {
  std::string why;
  std::unique_ptr<DataFileInterface> reader = CreateDataFile(path, &why);
  if (!reader) Die(path + ": " + why);
  Reading read;
  ComplexArray times, values;
  for (const std::string& channel : kChannels) {
    const int i = reader->FindEntry(channel);
    auto* entry = dynamic_cast<LinearDataFileInterface*>(reader->GetEntry(i));
    if (i < 0 || !entry) Die(path + ": no channel " + channel);
    const cpHighTime start = entry->GetStartTime(), end = entry->GetEndTime();
    for (int64_t w = 0; start + 2.0 * static_cast<double>(w) < end; ++w) {
      cpHighTime from = start + 2.0 * static_cast<double>(w), to = start + 2.0 * static_cast<double>(w + 1);
      const int n = entry->ReadTimeRange(from, to, times, values, i, -1);
      if (n < 0) Die(path + ": " + entry->GetLastError());
      read.samples += n;
      ++read.windows;
    }
    if (auto* chunk = dynamic_cast<ChunkStreamFile*>(entry)) read.blocks += chunk->GetBlocksRead();
  }
  return read;
}

// A day of the application's 10-second records read in windows, then the
// same records with a pause of `pause` seconds in the middle: a pause costs
// the windows inside it, nothing that grows with its length.
void PauseComparison(const std::string& folder, int seconds, int pause) {
  const int records = seconds / 10;
  double times[2] = {0, 0};
  for (int paused = 0; paused < 2; ++paused) {
    std::vector<int64_t> stamps;
    for (int r = 0; r < records; ++r) {
      stamps.push_back(kStart.GetSeconds() + 10 * r + (paused && r >= records / 2 ? pause : 0));
    }
    const std::string path = folder + "/paused" + std::to_string(paused) + ".edf";
    std::string error;
    if (!WriteApplicationEdfStamped(path, stamps, kRate, 10.0, &error)) Die("paused file: " + error);
    PlainRead(path);  // warms the page cache
    // The process's CPU time, best of three: on a shared machine the wall
    // clock tells more about the neighbours than about the reader.
    for (int round = 0; round < 3; ++round) {
      const double start = CpuSeconds();
      const Reading read = ReadAllWindows(path);
      const double took = CpuSeconds() - start;
      if (round == 0 || took < times[paused]) times[paused] = took;
      if (read.samples != static_cast<int64_t>(records) * 10 * static_cast<int64_t>(kRate) * 3) {
        Die("paused file: read " + std::to_string(read.samples) + " samples");
      }
    }
    std::filesystem::remove(path);
  }
  Print("application_edf_without_pause_read_cpu_time", times[0], "s");
  Print("application_edf_with_pause_read_cpu_time", times[1], "s");
  Print("application_edf_pause_read_ratio", times[1] / times[0], "x");
}

struct Format {
  const char* name;
  const char* file;
  std::function<bool(const std::string&, int, std::string*)> write;
};

}  // namespace

int main(int argc, char** argv) {
  int long_seconds = 24 * 3600, short_seconds = 3600;
  std::string dir;
  if (const char* binary = std::getenv("JEX_BINARY_DIR")) dir = binary;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) {
      long_seconds = 600;
      short_seconds = 120;
    } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      dir = argv[++i];
    } else {
      Die(std::string("unknown argument ") + argv[i]);
    }
  }
  if (dir.empty()) dir = std::filesystem::current_path().string();
  std::string pattern = dir + "/readers-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) Die("cannot make a folder in " + dir);
  const std::string folder = pattern;

  const Format formats[] = {
      {"application_edf", "app.edf",
       [](const std::string& p, int s, std::string* e) { return WriteApplicationEdf(p, s, kRate, 10.0, e); }},
      {"generic_edf", "generic.edf",
       [](const std::string& p, int s, std::string* e) { return WriteGenericEdf(p, s, kRate, e); }},
      {"chunk_directory", "chunks",
       [](const std::string& p, int s, std::string* e) { return WriteChunkDirectory(p, s, kRate, e); }},
      {"container", "recording.zvfs",
       [](const std::string& p, int s, std::string* e) { return WriteContainer(p, s, kRate, kZvfsLargePayload, e); }},
  };
  Print("recording_hours", long_seconds / 3600.0, "h");
  for (const Format& format : formats) {
    const std::string name = format.name;
    double peak[2] = {0, 0};
    for (int length = 0; length < 2; ++length) {
      const int seconds = length == 0 ? short_seconds : long_seconds;
      const std::string path = folder + "/" + std::to_string(seconds) + format.file;
      std::string error;
      if (!format.write(path, seconds, &error)) Die(name + ": " + error);
      const int64_t bytes = BytesOf(path);
      PlainRead(path);  // warms the page cache
      const double plain = PlainRead(path);
      const int64_t before = StatusField("VmRSS:");
      ResetPeak();
      const auto start = Clock::now();
      const Reading read = ReadAllWindows(path);
      const int64_t samples = read.samples;
      const double reading = Seconds(start);
      peak[length] = (StatusField("VmHWM:") - before) / 1024.0;
      const int64_t expected = static_cast<int64_t>(seconds * kRate) * static_cast<int64_t>(kChannels.size());
      if (samples < expected) Die(name + ": read " + std::to_string(samples) + " of " + std::to_string(expected));
      if (length == 1) {
        Print(name + "_file_bytes", bytes / 1e6, "MB");
        Print(name + "_read_throughput", bytes / 1e6 / reading, "MB/s");
        Print(name + "_read_time", reading, "s");
        Print(name + "_plain_read_throughput", bytes / 1e6 / plain, "MB/s");
        Print(name + "_read_vs_plain_read", reading / plain, "x");
        Print(name + "_samples_per_second", samples / reading / 1e6, "M/s");
        if (read.blocks > 0) Print(name + "_blocks_read_per_window", static_cast<double>(read.blocks) / read.windows, "blocks");
      }
      std::filesystem::remove_all(path);
    }
    Print(name + "_peak_read_memory_short", peak[0], "MB");
    Print(name + "_peak_read_memory_long", peak[1], "MB");
  }
  PauseComparison(folder, long_seconds, long_seconds >= 24 * 3600 ? 3600 : 120);
  std::filesystem::remove_all(folder);
  return 0;
}
