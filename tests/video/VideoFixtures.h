// Video files for tests and benchmarks, made with GStreamer's test source.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/util/cpHighTime.h"

namespace jex::test {

// Writes an MJPEG AVI file of `frames` test-pattern pictures at `fps`.
// False, with the reason, when it cannot be written.
bool WriteTestVideo(const std::string& path, int width, int height, int frames, int fps, std::string* error,
                    int pattern = 0);

// A multi-part recording "<folder>/<base>.avi.multi" with parts
// "<base>_0000.avi", ...: part i starts at `start` + i x (seconds + gap) and
// lasts `seconds` (its file holds seconds x fps frames). Returns the index
// path, or empty on failure (the reason in *error).
std::string WriteTestRecording(const std::string& folder, const std::string& base, int parts, double seconds,
                               double gap, const cpHighTime& start, int width, int height, int fps, std::string* error);

// Runs the default GLib main context (GStreamer's bus watches) until `done`
// holds or the time runs out; returns `done`.
bool IterateUntil(const std::function<bool()>& done, int maxMilliseconds = 30000);

}  // namespace jex::test
