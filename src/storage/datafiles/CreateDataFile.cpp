/*
 * Picks the reader from the path alone, in a fixed order: an existing directory first, then the
 * suffix; the first test that holds decides.
 */
#include "storage/datafiles/CreateDataFile.h"

#include <wx/filefn.h>

#include "core/util/Utf8String.h"
#include "storage/datafiles/ChunkStreamFile.h"
#include "storage/datafiles/EDFDataFile.h"
#include "storage/datafiles/OrvellaEDFDataFile.h"
#include "storage/datafiles/RecordingContainerFile.h"
#include "storage/datafiles/ZVFSDataFile.h"
#include "storage/edf/ExperimentSignalSet.h"

std::unique_ptr<DataFileInterface> CreateDataFile(const std::string& path, std::string* error) {
  // The directory test comes first, so a directory named "x.edf" is read as a chunk directory.
  if (!path.empty() && wxDirExists(jex::utf8::ToWx(path))) return std::make_unique<TessikDirDataFile>(path);
  if (path.ends_with(".edf")) {
    auto generic = std::make_unique<EDFDataFile>(path);
    if (generic->FindEntry(kStartTimeSignalLabel) < 0) return generic;
    // A file with a stamp in every record that lacks the application's
    // channels is still read as a plain EDF file.
    auto own = std::make_unique<OrvellaEDFDataFile>(path);
    // The own reader is kept only when it opened; otherwise the plain reader already made is
    // returned.
    if (own->IsOpen()) return own;
    return generic;
  }
  if (path.ends_with(".zvfs")) {
    auto container = std::make_unique<ZVFSDataFile>();
    if (container->Open(path)) return container;
    if (error) *error = container->GetLastError();
    return nullptr;
  }
  // Returned even when unreadable; its GetLastError then gives the reason.
  if (path.ends_with(".data")) return std::make_unique<TessikDataChunkFile>(path);
  if (error) *error = "\"" + path + "\" is not a kind of recording that can be read";
  return nullptr;
}
