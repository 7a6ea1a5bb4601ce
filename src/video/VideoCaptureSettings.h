// The video settings record: which camera, which compressor, where the
// recording goes, whether it is split into timed parts, and the frame size.
// Copied by value between the settings page, the main frame and the video
// control.
#pragma once

#include <string>

#include "core/util/cpHighTime.h"

struct VideoCaptureSettings {
  // Position of the camera in the video input list; -1: none chosen.
  int sourceIndex = -1;
  // Position of the compressor in the compressor list; negative: no compression.
  int compressorIndex = -1;
  std::string fileName = "capture.avi";  // UTF-8, as are the texts below
  bool multipleFiles = false;
  // Length of one part of a multi-part recording.
  cpHighTime partInterval = cpHighTime(7200, 0.0);
  std::string name = "Vid 1";
  std::string comment = " ";
  // The texts shown in the two device lists, so that a list that changed
  // between choosing and capturing still finds the same device.
  std::string sourceName;
  std::string compressorName;
  // Requested frame size; -1 x -1: the camera's own.
  int width = -1;
  int height = -1;
};
