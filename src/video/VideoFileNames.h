// The names of a video recording's files: one "<name>.avi", or an index
// "<name>.avi.multi" with its parts "<name>_0000.avi", "<name>_0001.avi", ...
// in the index's folder. Endings are compared case-sensitively. Names are
// UTF-8.
#pragma once

#include <string>
#include <vector>

namespace jex::video {

bool IsMultiPartName(const std::string& fileName);  // ends in ".avi.multi"
bool IsAviName(const std::string& fileName);        // ends in ".avi"

// The file name without a final ".avi.multi", or else without a final ".avi".
std::string RecordingBaseName(const std::string& fileName);

// "<name>_%04u.avi" (more digits from part 10000 on).
std::string PartFileName(const std::string& name, unsigned part);

// The video file that goes with an experiment file: its path with the
// extension replaced by ".avi.multi" (multi-part) or ".avi".
std::string VideoFileForExperiment(const std::string& experimentFile, bool multiPart);

// The files of a recording that exist now: for a multi-part name the index
// and every "<name>_<digits>.avi" beside it; for a single file the file.
// Whatever the names stand for is listed, named pipes and folders too.
std::vector<std::string> ExistingRecordingFiles(const std::string& fileName, bool multiPart);

// True when every path names a regular file or nothing; false, with
// "Cannot record to <path>: it is a named pipe, not a regular file." for
// the first that does not (a device, a socket or a folder alike). Checked
// before a capture asks to replace anything: its writers would wait on a
// named pipe, and nothing may replace a device.
bool CheckRecordingTargets(const std::vector<std::string>& files, std::string* error);

// Removes the files; false, with the first failure in *error, when one stays.
bool RemoveFiles(const std::vector<std::string>& files, std::string* error);

}  // namespace jex::video
