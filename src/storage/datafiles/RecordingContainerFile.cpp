#include "storage/datafiles/RecordingContainerFile.h"

#include <wx/filefn.h>

#include <algorithm>

#include "core/util/Utf8String.h"
#include "storage/datafiles/ChunkStreamFile.h"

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

wxString RecordingContainerFile::GetEntryName(int index) const {
  if (index == 0) return jex::utf8::ToWx(information_.experiment_id);
  if (index < 0 || index > static_cast<int>(entries_.size())) return wxString();
  return entries_[static_cast<size_t>(index - 1)]->GetEntryName(0);
}

int RecordingContainerFile::FindEntry(const wxString& mask) const {
  if (jex::utf8::ToWx(information_.experiment_id).Matches(mask)) return 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->GetEntryName(0).Matches(mask)) return static_cast<int>(i + 1);
  }
  return -1;
}

int RecordingContainerFile::ReadEntry(const cpHighTime& start, const cpHighTime& end,
                                      ExperimentAnnotationArray& annotations, int channel) {
  const ExperimentAnnotationArray found = database_.GetAnnotations(channel, start, end);
  annotations.insert(annotations.end(), found.begin(), found.end());
  return static_cast<int>(annotations.size());
}

std::vector<ExperimentChannelInformation> RecordingContainerFile::StreamRows() const {
  std::vector<ExperimentChannelInformation> rows;
  const int channels = std::min(information_.num_channels, kMaxChannels);
  for (int id = 0; id < channels; ++id) {
    ExperimentChannelInformation row = database_.GetChannelInformation(id);
    if (row.id >= 0 && row.type != kNoStreamType) rows.push_back(row);
  }
  return rows;
}

void RecordingContainerFile::Clear() {
  entries_.clear();
  database_.Close();
  information_ = ExperimentInformation();
  error_.clear();
}

bool IsBareFileName(const wxString& name) {
  return !name.empty() && name != "." && name != ".." && !name.Contains("/") && !name.Contains(wxUniChar(0));
}

TessikDirDataFile::TessikDirDataFile(const wxString& directory) { Open(directory); }

bool TessikDirDataFile::Open(const wxString& directory) {
  Clear();
  if (directory.empty() || !wxDirExists(directory)) {
    error_ = "\"" + directory + "\" is not a folder";
    return false;
  }
  const wxString folder = directory.EndsWith("/") ? directory : directory + "/";
  if (!database_.Open(jex::utf8::FromWx(folder + ExperimentDatabase::kFileName))) {
    error_ = jex::utf8::ToWx(database_.GetLastError());
    return false;
  }
  information_ = database_.GetExperimentInformation();
  for (const ExperimentChannelInformation& row : StreamRows()) {
    const wxString name = jex::utf8::ToWx(row.name), file = jex::utf8::ToWx(row.filename);
    std::unique_ptr<TessikDataChunkFile> stream;
    if (IsBareFileName(file)) {
      stream = std::make_unique<TessikDataChunkFile>(folder + file);
    } else {
      stream = std::make_unique<TessikDataChunkFile>(wxString());
      stream->SetLastError("channel \"" + name + "\" names the file \"" + file +
                           "\", which is not a file of the recording's own folder");
    }
    stream->SetAttribute(row.type);
    stream->SetName(name);
    entries_.push_back(std::move(stream));
  }
  return true;
}
