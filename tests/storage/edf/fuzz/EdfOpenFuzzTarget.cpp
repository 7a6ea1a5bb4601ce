#include "storage/edf/fuzz/EdfOpenFuzzTarget.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/edf/EDFFile.h"

int FuzzEdfOpen(const uint8_t* data, size_t size) {
  // The bytes go into an anonymous in-memory file, opened through its path.
  const int fd = memfd_create("edf-fuzz", MFD_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  EDFFile file;
  // A record is made whatever the header says: the library allocates none
  // that the file cannot hold.
  if (file.Open("/proc/self/fd/" + std::to_string(fd), false)) {
    EDFDataRecord record = file.MakeRecord();
    std::vector<float> physical;
    edf_annotation_list_t annotations;
    const int records = std::min(file.GetRecordCount(), 16);
    for (int r = 0; r < records; ++r) {
      if (!file.ReadRecord(r, record)) continue;
      for (int i = 0; i < file.GetSignalCount(); ++i) {
        physical.resize(static_cast<size_t>(record.GetSamplesPerRecord(i)));
        record.GetPhysicalSamples(i, physical.data());
        if (file.GetSignal(i).GetLabel().ends_with("Annotations")) record.ReadAnnotations(i, &annotations);
      }
    }
    file.FindSignal("EEG?");
    file.Close();
  }
  close(fd);
  edf_annotation_list_t list;
  edf_tal_parse(static_cast<int32_t>(std::min<size_t>(size, INT32_MAX)), &list, reinterpret_cast<const char*>(data));
  return 0;
}
