// Appending experiment records (seven signals, channels at 2000 Hz, 10 s
// records) against plain sequential writes of the same bytes, and the CPU
// time of turning physical samples into records and appending them against
// EDFlib (Debian's libedf) doing the same with the same layout, in one run.
//   edf_bench [--quick] [--records N] [--cpu-records N] [--dir PATH]
// Prints "name: value unit" lines.
#include <edflib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/edf/EDFFile.h"
#include "storage/edf/ExperimentSignalSet.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Print(const char* name, double value, const char* unit) { std::printf("%s: %.3f %s\n", name, value, unit); }

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "edf_bench: %s\n", what.c_str());
  std::exit(1);
}

struct Setup {
  EDFFile file;
  ExperimentSignalLayout layout;
};

void CreateFile(Setup& setup, const std::string& path) {
  if (!setup.file.Open(path, true) || !setup.file.SetRecordDuration(10.0)) Die(setup.file.GetLastError());
  std::vector<ExperimentChannel> channels;
  for (const char* name : {"EEG1", "EEG2", "EMG"}) {
    channels.push_back({name, "uV", 14, 2000.0, [](int code) { return code * 4.9232e-8; }});
  }
  std::string error;
  if (!ExperimentSignalSet(setup.file, "1740", channels, &setup.layout, &error)) Die(error);
}

void Fill(EDFDataRecord& record, const ExperimentSignalLayout& layout, int r) {
  SetRecordStartStamp(record, layout.start_time, 1300000000 + 10 * r);
  record.SetDigital(layout.score, 0, static_cast<int16_t>(r % 4));
  for (size_t c = 0; c < layout.channels.size(); ++c) {
    for (int j = 0; j < layout.channel_samples[c]; ++j) {
      record.SetPhysical(layout.channels[c], j, 300.0 * std::sin(0.01 * (j + r * 7 + static_cast<int>(c))));
    }
  }
}

// Appends the records; returns seconds.
double AppendRecords(const std::string& path, const EDFDataRecord& record, int records, bool flush) {
  Setup setup;
  CreateFile(setup, path);
  setup.file.SetFlushEachRecord(flush);
  const auto start = Clock::now();
  for (int r = 0; r < records; ++r) {
    if (!setup.file.AppendRecord(record)) Die(setup.file.GetLastError());
  }
  const double elapsed = Seconds(start);
  if (!setup.file.Close()) Die(setup.file.GetLastError());
  return elapsed;
}

// Plain write() of the same bytes, one record at a time; returns seconds.
double PlainWrites(const std::string& path, const std::vector<char>& bytes, int records, bool flush) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Die("cannot create " + path);
  const auto start = Clock::now();
  for (int r = 0; r < records; ++r) {
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Die("write failed");
    if (flush && fdatasync(fd) != 0) Die("fdatasync failed");
  }
  const double elapsed = Seconds(start);
  close(fd);
  return elapsed;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Physical samples of each channel for a few different records, used in turn.
struct Source {
  static constexpr int kVariants = 4;
  std::vector<std::vector<std::vector<double>>> channels;  // [variant][channel][sample]
  explicit Source(const ExperimentSignalLayout& layout) {
    channels.resize(kVariants);
    for (int v = 0; v < kVariants; ++v)
      for (size_t c = 0; c < layout.channels.size(); ++c) {
        std::vector<double> values(static_cast<size_t>(layout.channel_samples[c]));
        for (size_t j = 0; j < values.size(); ++j) values[j] = 300.0 * std::sin(0.01 * (j + v * 7 + c));
        channels[v].push_back(std::move(values));
      }
  }
};

// CPU seconds to convert and append the records with our writer, as the
// experiment does it: each channel converted in one pass, then appended.
double OurAppendCpu(const std::string& path, const Source& source, int records) {
  Setup setup;
  CreateFile(setup, path);
  setup.file.SetFlushEachRecord(false);
  EDFDataRecord record = setup.file.MakeRecord();
  const double start = CpuSeconds();
  for (int r = 0; r < records; ++r) {
    const auto& channels = source.channels[r % Source::kVariants];
    for (size_t c = 0; c < channels.size(); ++c)
      record.SetPhysicalSamples(setup.layout.channels[c], channels[c].data(), static_cast<int>(channels[c].size()));
    SetRecordStartStamp(record, setup.layout.start_time, 1300000000 + 10 * r);
    record.SetDigital(setup.layout.score, 0, static_cast<int16_t>(r % 4));
    if (!setup.file.AppendRecord(record)) Die(setup.file.GetLastError());
  }
  if (!setup.file.Close()) Die(setup.file.GetLastError());
  return CpuSeconds() - start;
}

// The same records through EDFlib: channels as physical samples, the other
// signals as the digits our record holds.
double EdflibAppendCpu(const std::string& path, const Source& source, int records, const EDFDataRecord& model,
                       const EDFFile& layoutFile, const ExperimentSignalLayout& layout) {
  const int signals = layoutFile.GetSignalCount();
  // EDFlib writes EDF+ only; its own annotation signal adds one short signal to each record.
  const int handle = edfopen_file_writeonly(path.c_str(), EDFLIB_FILETYPE_EDFPLUS, signals);
  if (handle < 0) Die("EDFlib cannot create " + path);
  std::vector<int> channelOf(static_cast<size_t>(signals), -1);
  for (size_t c = 0; c < layout.channels.size(); ++c) channelOf[static_cast<size_t>(layout.channels[c])] = static_cast<int>(c);
  bool ok = edf_set_datarecord_duration(handle, 1000000) == 0;
  for (int i = 0; i < signals && ok; ++i) {
    const EDFSignal signal = layoutFile.GetSignal(i);
    const edf_signal_t& header = signal.GetHeader();
    ok = edf_set_samplefrequency(handle, i, header.samples_per_record) == 0 &&
         edf_set_physical_maximum(handle, i, header.physical_maximum) == 0 &&
         edf_set_physical_minimum(handle, i, header.physical_minimum) == 0 &&
         edf_set_digital_maximum(handle, i, header.digital_maximum) == 0 &&
         edf_set_digital_minimum(handle, i, header.digital_minimum) == 0 &&
         edf_set_label(handle, i, signal.GetLabel().c_str()) == 0;
  }
  if (!ok) Die("EDFlib refuses the layout");
  std::vector<std::vector<short>> digits(static_cast<size_t>(signals));
  for (int i = 0; i < signals; ++i) {
    digits[static_cast<size_t>(i)].resize(static_cast<size_t>(model.GetSamplesPerRecord(i)));
    model.GetSignalSamples(i, digits[static_cast<size_t>(i)].data());
  }
  const double start = CpuSeconds();
  for (int r = 0; r < records; ++r) {
    const auto& channels = source.channels[r % Source::kVariants];
    for (int i = 0; i < signals && ok; ++i) {
      const int c = channelOf[static_cast<size_t>(i)];
      ok = c >= 0 ? edfwrite_physical_samples(handle, const_cast<double*>(channels[static_cast<size_t>(c)].data())) == 0
                  : edfwrite_digital_short_samples(handle, digits[static_cast<size_t>(i)].data()) == 0;
    }
  }
  ok = edfclose_file(handle) == 0 && ok;
  if (!ok) Die("EDFlib failed to write " + path);
  return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  int records = 300;
  // The CPU comparison takes more records: at 300 the figures of one run
  // to the next differed by up to 2x (file and page-cache set-up weighs on
  // so short a measure).
  int cpuRecords = 3000;
  std::string dir;
  if (const char* binary = std::getenv("JEX_BINARY_DIR")) dir = binary;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) {
      records = 20;
      cpuRecords = 20;
    } else if (!std::strcmp(argv[i], "--records") && i + 1 < argc) {
      records = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--cpu-records") && i + 1 < argc) {
      cpuRecords = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) {
      dir = argv[++i];
    } else {
      Die(std::string("unknown argument ") + argv[i]);
    }
  }
  if (records < 1 || cpuRecords < 1) Die("the record counts must be at least 1");
  if (dir.empty()) dir = std::filesystem::current_path().string();
  std::string pattern = dir + "/edf-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) Die("cannot make a folder in " + dir);
  const std::string folder = pattern;

  Setup layout_source;
  CreateFile(layout_source, folder + "/layout.edf");
  EDFDataRecord record = layout_source.file.MakeRecord();
  const auto fill_start = Clock::now();
  for (int r = 0; r < 10; ++r) Fill(record, layout_source.layout, r);
  const double fill_seconds = Seconds(fill_start) / 10;
  const double record_bytes = 2.0 * record.GetCount();
  const double megabytes = record_bytes * records / 1e6;
  const std::vector<char> bytes(reinterpret_cast<const char*>(record.GetSamples()),
                                reinterpret_cast<const char*>(record.GetSamples()) + 2 * record.GetCount());

  // Alternate the two kinds so that both meet the same disk state.
  const double plain = PlainWrites(folder + "/plain.bin", bytes, records, false);
  const double edf = AppendRecords(folder + "/append.edf", record, records, false);
  const double plain_flushed = PlainWrites(folder + "/plain-flushed.bin", bytes, records, true);
  const double edf_flushed = AppendRecords(folder + "/append-flushed.edf", record, records, true);

  // CPU of a day's records (8640 of 10 s), ours and EDFlib's taking turns;
  // the best of three rounds each.
  const Source source(layout_source.layout);
  double ours = 1e9, edflib = 1e9;
  for (int round = 0; round < 3; ++round) {
    ours = std::min(ours, OurAppendCpu(folder + "/ours.edf", source, cpuRecords));
    std::filesystem::remove(folder + "/ours.edf");
    edflib = std::min(edflib, EdflibAppendCpu(folder + "/edflib.edf", source, cpuRecords, record, layout_source.file,
                                              layout_source.layout));
    std::filesystem::remove(folder + "/edflib.edf");
  }
  layout_source.file.Close();
  std::filesystem::remove_all(folder);

  Print("record_bytes", record_bytes, "B");
  Print("records", records, "records");
  Print("fill_record_time", fill_seconds * 1e3, "ms");
  Print("plain_write_throughput", megabytes / plain, "MB/s");
  Print("edf_append_throughput", megabytes / edf, "MB/s");
  Print("edf_append_vs_plain_write", edf / plain, "x");
  Print("plain_write_fdatasync_rate", records / plain_flushed, "records/s");
  Print("edf_append_flushed_rate", records / edf_flushed, "records/s");
  Print("edf_append_flushed_throughput", megabytes / edf_flushed, "MB/s");
  Print("cpu_records", cpuRecords, "records");
  Print("edf_append_cpu_per_day", ours / cpuRecords * 8640, "s");
  Print("edflib_append_cpu_per_day", edflib / cpuRecords * 8640, "s");
  Print("edf_append_cpu_over_edflib", ours / edflib, "x (goal <= 1.5)");
  return 0;
}
