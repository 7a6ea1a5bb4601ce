#include "storage/datafiles/fuzz/DataFilesFuzz.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "storage/container/zvfs.h"
#include "storage/datafiles/ChunkStreamFile.h"
#include "storage/datafiles/CreateDataFile.h"
#include "storage/datafiles/EDFReaderBase.h"
#include "storage/datafiles/EDFDataFile.h"
#include "storage/datafiles/OrvellaEDFDataFile.h"
#include "storage/datafiles/ZVFSDataFile.h"
#include "support/MemoryFile.h"

namespace {

constexpr int kWindows = 16;
constexpr int kEntries = 8;

// Reads an entry as the baseline analysis does: consecutive 2-second windows.
void ReadWindows(LinearDataFileInterface* entry, int channel) {
  ComplexArray times, values;
  const cpHighTime start = entry->GetStartTime();
  for (int w = 0; w < kWindows; ++w) {
    cpHighTime from = start + 2.0 * w, to = start + 2.0 * (w + 1);
    if (!(from < entry->GetEndTime())) break;
    entry->ReadTimeRange(from, to, times, values, channel, -1);
  }
  cpHighTime from = start, to = entry->GetEndTime();
  entry->ReadTimeRange(from, to, times, values, channel, 50);
  entry->GetSampleRate(channel);
}

void ReadEveryEntry(DataFileInterface& file, int first) {
  ExperimentAnnotationArray annotations;
  file.ReadEntry(file.GetStartTime(), file.GetEndTime(), annotations, 0);
  for (int i = first; i < std::min(file.GetEntryCount(), kEntries); ++i) {
    file.GetEntryName(i);
    file.GetEntryAttribute(i);
    if (auto* entry = dynamic_cast<LinearDataFileInterface*>(file.GetEntry(i))) ReadWindows(entry, i);
  }
  file.FindEntry("EEG*");
}

int64_t HeapInUse() { return static_cast<int64_t>(mallinfo2().uordblks); }

// A folder of this process's own for the names the factory goes by. The
// name is never destroyed: the exit handler that removes the folder runs
// after the statics' destructors.
const std::string& NameFolder() {
  static const std::string* const folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "jex-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(NameFolder()); });
    return new std::string(pattern);
  }();
  return *folder;
}

// Reads every entry with samples window by window over its whole range, up
// to a read that fails.
void ReadThroughFactory(const std::string& path, size_t size, DataFileFuzzWork* work, int64_t heap_before) {
  std::unique_ptr<DataFileInterface> file = CreateDataFile(path);
  if (!file) return;
  ComplexArray times, values;
  for (int i = 0; i < file->GetEntryCount(); ++i) {
    auto* entry = dynamic_cast<LinearDataFileInterface*>(file->GetEntry(i));
    if (!entry || file->GetEntryAttribute(i) != kSampledDataAttribute) continue;
    const cpHighTime end = entry->GetEndTime();
    // The check a first read runs, ahead in slices as the baseline analysis
    // runs it; after a slice that fails, the reads fail with its reason.
    while (entry->IsCheckPending(i) && entry->CheckSlice(i)) {
    }
    for (cpHighTime from = entry->NextSampleTime(entry->GetStartTime(), i); !(from + 2.0 > end);) {
      cpHighTime window_start = from, to = from + 2.0;
      const int n = entry->ReadTimeRange(window_start, to, times, values, i, -1);
      ++work->windows;
      if (n < 0) break;  // a damaged stream ends the reading, as it ends the analysis
      if (!WorkWithinBounds(*work, size, nullptr)) return;  // already too much: no need to go on
      work->heap_growth = std::max(work->heap_growth, HeapInUse() - heap_before);
      const cpHighTime next = entry->NextSampleTime(to, i);
      from = next > to ? next : to;
    }
    if (auto* chunk = dynamic_cast<ChunkStreamFile*>(entry)) work->blocks += chunk->GetBlocksRead();
  }
  if (auto* edf = dynamic_cast<EDFReaderBase*>(file.get())) work->records += edf->GetRecordsRead();
}

}  // namespace

int FuzzDataFileFactory(const uint8_t* data, size_t size, DataFileFuzzWork* work) {
  DataFileFuzzWork own;
  if (!work) work = &own;
  jex::test::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  const int64_t heap_before = HeapInUse();
  for (const char* name : {"recording.edf", "channel.data", "recording.zvfs"}) {
    const std::string path = NameFolder() + "/" + name;
    ::unlink(path.c_str());
    if (::symlink(file.path().c_str(), path.c_str()) != 0) std::abort();
    ReadThroughFactory(path, size, work, heap_before);
  }
  return 0;
}

bool WorkWithinBounds(const DataFileFuzzWork& work, size_t size, std::string* why) {
  // Each window holds a sample (2 bytes at least), each record or block
  // costs bytes of the input; a few fixed buffers (the EDF read-ahead, the
  // database's cache) come on top of what grows with the samples.
  const auto bytes = static_cast<int64_t>(size);
  const int64_t work_bound = 8 * bytes + 256;
  const int64_t heap_bound = 64 * bytes + (16 << 20);
  const int64_t done = work.windows + work.records + work.blocks;
  if (done <= work_bound && work.heap_growth <= heap_bound) return true;
  if (why) {
    *why = std::to_string(work.windows) + " windows, " + std::to_string(work.records) + " records, " +
           std::to_string(work.blocks) + " blocks and " + std::to_string(work.heap_growth) + " bytes of heap for " +
           std::to_string(size) + " bytes of input";
  }
  return false;
}

int FuzzContainerOpen(const uint8_t* data, size_t size) {
  jex::test::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  std::string error;
  if (zvfs_container_t* c = zvfs_open(file.path().c_str(), &error)) {
    std::vector<uint8_t> buffer(4096);
    for (const std::string& name : zvfs_list(c)) {
      zvfs_file_t* f = zvfs_file_open(c, name.c_str());
      if (!f) continue;
      while (zvfs_file_read(f, buffer.data(), static_cast<int64_t>(buffer.size())) > 0 && f->status == ZVFS_OK) {
      }
      zvfs_file_seek(f, zvfs_file_length(f) / 2);
      zvfs_file_getc(f);
      zvfs_file_delete(f);
    }
    zvfs_container_free(c);
  }
  ZVFSDataFile reader;
  if (reader.Open(file.path())) ReadEveryEntry(reader, 1);
  return 0;
}

int FuzzEdfReader(const uint8_t* data, size_t size) {
  jex::test::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  const std::string path = file.path();
  EDFDataFile generic(path);
  if (generic.IsOpen()) ReadEveryEntry(generic, 0);
  OrvellaEDFDataFile own(path);
  if (own.IsOpen()) ReadEveryEntry(own, 0);
  return 0;
}
