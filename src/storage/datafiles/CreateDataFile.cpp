#include "storage/datafiles/CreateDataFile.h"

#include <wx/filefn.h>

#include "storage/datafiles/ChunkStreamFile.h"
#include "storage/datafiles/EDFDataFile.h"
#include "storage/datafiles/OrvellaEDFDataFile.h"
#include "storage/datafiles/RecordingContainerFile.h"
#include "storage/datafiles/ZVFSDataFile.h"
#include "storage/edf/ExperimentSignalSet.h"

std::unique_ptr<DataFileInterface> CreateDataFile(const wxString& path, wxString* error) {
  if (!path.empty() && wxDirExists(path)) return std::make_unique<TessikDirDataFile>(path);
  if (path.Matches("*.edf")) {
    auto generic = std::make_unique<EDFDataFile>(path);
    if (generic->FindEntry(kStartTimeSignalLabel) < 0) return generic;
    // A file with a stamp in every record that lacks the application's
    // channels is still read as a plain EDF file.
    auto own = std::make_unique<OrvellaEDFDataFile>(path);
    if (own->IsOpen()) return own;
    return generic;
  }
  if (path.Matches("*.zvfs")) {
    auto container = std::make_unique<ZVFSDataFile>();
    if (container->Open(path)) return container;
    if (error) *error = container->GetLastError();
    return nullptr;
  }
  if (path.Matches("*.data")) return std::make_unique<TessikDataChunkFile>(path);
  if (error) *error = "\"" + path + "\" is not a kind of recording that can be read";
  return nullptr;
}
