#include "storage/datafiles/fuzz/DataFilesFuzz.h"

#include <algorithm>
#include <vector>

#include "storage/container/zvfs.h"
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

}  // namespace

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
  if (reader.Open(wxString::FromUTF8(file.path()))) ReadEveryEntry(reader, 1);
  return 0;
}

int FuzzEdfReader(const uint8_t* data, size_t size) {
  jex::test::MemoryFile file(data, size);
  if (!file.ok()) return 0;
  const wxString path = wxString::FromUTF8(file.path());
  EDFDataFile generic(path);
  if (generic.IsOpen()) ReadEveryEntry(generic, 0);
  OrvellaEDFDataFile own(path);
  if (own.IsOpen()) ReadEveryEntry(own, 0);
  return 0;
}
