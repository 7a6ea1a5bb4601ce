/*
 * Maps a recording's entry numbers onto its parts: index 0 (and any index below it) answers for
 * the recording itself from the experiment database, 1..N forward to the channel streams held in
 * entries_, and anything past them reports no entry. TessikDirDataFile::Open clears the reader,
 * opens the folder's database, copies the experiment information, and then builds one chunk-file
 * stream per row returned by StreamRows, in that order, so entry k is the k-th such row. A row
 * whose file name points outside the folder still gets an entry, but that entry has no file and
 * carries an error instead.
 */
#include "storage/datafiles/RecordingContainerFile.h"

#include <wx/filefn.h>

#include <algorithm>

#include "core/util/Utf8String.h"
#include "storage/datafiles/ChunkStreamFile.h"

// A negative index also counts as the container: GetType(-1) gives kDataFileContainer, and with
// two streams GetType(3) gives kDataFileNoEntry.
int RecordingContainerFile::GetType(int index) const {
  if (index < 1) return kDataFileContainer;
  if (index > static_cast<int>(entries_.size())) return kDataFileNoEntry;
  return entries_[static_cast<size_t>(index - 1)]->GetType(0);
}

DataFileInterface* RecordingContainerFile::GetEntry(int index) {
  if (index < 1) return this;
  if (index > static_cast<int>(entries_.size())) return nullptr;
  return entries_[static_cast<size_t>(index - 1)].get();
}

int RecordingContainerFile::GetEntryAttribute(int index) const {
  if (index < 1 || index > static_cast<int>(entries_.size())) return 0;
  return entries_[static_cast<size_t>(index - 1)]->GetEntryAttribute(0);
}

std::string RecordingContainerFile::GetEntryName(int index) const {
  // Unlike GetType and GetEntry, only 0 means the recording here, and a negative index gives an
  // empty name.
  if (index == 0) return information_.experiment_id;
  if (index < 0 || index > static_cast<int>(entries_.size())) return std::string();
  return entries_[static_cast<size_t>(index - 1)]->GetEntryName(0);
}

int RecordingContainerFile::FindEntry(const std::string& mask) const {
  // Entry 0 is tried first and the streams follow in order, so the first match wins; -1 means
  // nothing matched.
  if (jex::utf8::Matches(GetEntryName(0), mask)) return 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (jex::utf8::Matches(entries_[i]->GetEntryName(0), mask)) return static_cast<int>(i + 1);
  }
  return -1;
}

int RecordingContainerFile::ReadEntry(const cpHighTime& start, const cpHighTime& end,
                                      ExperimentAnnotationArray& annotations, int channel) {
  // channel is a database channel id, not an entry index, and the result is the array's whole
  // size, including anything it held before the call.
  const ExperimentAnnotationArray found = database_.GetAnnotations(channel, start, end);
  annotations.insert(annotations.end(), found.begin(), found.end());
  return static_cast<int>(annotations.size());
}

std::vector<ExperimentChannelInformation> RecordingContainerFile::StreamRows() const {
  std::vector<ExperimentChannelInformation> rows;
  // The ids are capped, so a database claiming 300 channels is read for ids 0..255, and a count of
  // 0 or below yields no rows.
  const int channels = std::min(information_.num_channels, kMaxChannels);
  for (int id = 0; id < channels; ++id) {
    ExperimentChannelInformation row = database_.GetChannelInformation(id);
    // A row with a negative id, or of the type that has no stream, gets no entry, so entry numbers
    // follow only the kept rows.
    if (row.id >= 0 && row.type != kNoStreamType) rows.push_back(row);
  }
  return rows;
}

void RecordingContainerFile::Clear() {
  // After this, only entry 0 remains, with default experiment information and no error.
  entries_.clear();
  database_.Close();
  information_ = ExperimentInformation();
  error_.clear();
}

bool IsBareFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

TessikDirDataFile::TessikDirDataFile(const std::string& directory) { Open(directory); }

bool TessikDirDataFile::Open(const std::string& directory) {
  Clear();
  if (directory.empty() || !wxDirExists(jex::utf8::ToWx(directory))) {
    error_ = "\"" + directory + "\" is not a folder";
    return false;
  }
  // The slash is added so the database and row names join onto the path, for example "rec" becomes
  // "rec/".
  const std::string folder = directory.ends_with('/') ? directory : directory + "/";
  if (!database_.Open(folder + ExperimentDatabase::kFileName)) {
    error_ = database_.GetLastError();
    return false;
  }
  information_ = database_.GetExperimentInformation();
  for (const ExperimentChannelInformation& row : StreamRows()) {
    const std::string& name = row.name;
    const std::string& file = row.filename;
    std::unique_ptr<TessikDataChunkFile> stream;
    // A bare name is joined to the folder; anything else gets a stream with an empty path and an
    // error, so entry numbers still match the rows.
    if (IsBareFileName(file)) {
      stream = std::make_unique<TessikDataChunkFile>(folder + file);
    } else {
      stream = std::make_unique<TessikDataChunkFile>(std::string());
      stream->SetLastError("channel \"" + name + "\" names the file \"" + file +
                           "\", which is not a file of the recording's own folder");
    }
    stream->SetAttribute(row.type);
    stream->SetName(name);
    entries_.push_back(std::move(stream));
  }
  return true;
}
