// The video inputs (cameras) and video compressors the capture can use.
//
// Cameras come from GStreamer's device monitor ("Video/Source"). Emulated
// cameras, each a moving test pattern, exist only when the environment
// variable JEX_EMULATED_CAMERAS gives their number or a test asks for them;
// their names end in "(emulated)". Compressors are the video encoders whose
// output an AVI file can hold.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>
#include <vector>

namespace jex::video {

// Frame sizes a camera offers: width from minWidth to maxWidth in steps of
// widthStep (0: minWidth only), and the same for the height.
struct VideoSizeRange {
  int minWidth = 0, maxWidth = 0, widthStep = 0;
  int minHeight = 0, maxHeight = 0, heightStep = 0;
};

struct VideoInput {
  std::string name;        // as listed: a repeated name gets " (2)", " (3)", ...
  std::string deviceName;  // as the device calls itself
  bool emulated = false;
  int pattern = 0;  // emulated: the test pattern
  std::vector<VideoSizeRange> sizes;
  std::shared_ptr<GstDevice> device;  // a real camera

  // A new, unlinked source element for this input; null when it cannot be made.
  GstElement* MakeSource() const;
};

struct VideoCompressor {
  std::string name;     // as listed
  std::string factory;  // the GStreamer element factory
};

// The video inputs in a fixed order: cameras, then emulated ones. Listing
// asks the devices what they are; it opens no stream.
std::vector<VideoInput> ListVideoInputs();
int CountVideoInputs();

// Compressors usable in an AVI file, best first.
std::vector<VideoCompressor> ListVideoCompressors();
// The compressor chosen when the user has not picked one (MJPEG), or -1.
int PreferredCompressor(const std::vector<VideoCompressor>& compressors);

// Emulated cameras: the number JEX_EMULATED_CAMERAS asks for (read once), or
// the number a test sets (-1 returns to the environment's).
void SetEmulatedCameraCountForTesting(int count);
int EmulatedCameraCount();

// "Cam", "Cam" becomes "Cam", "Cam (2)": the smallest free number from 2 up.
std::vector<std::string> NumberRepeatedNames(const std::vector<std::string>& names);

// The offered size nearest to width x height (least |dw| + |dh|; on a tie
// the range listed first). found is false when no range is offered.
struct NearestSize {
  int width = -1;
  int height = -1;
  bool found = false;
};
NearestSize FindNearestSize(const std::vector<VideoSizeRange>& sizes, int width, int height);

// The raw-video sizes of a device's caps.
std::vector<VideoSizeRange> SizesOfCaps(const GstCaps* caps);

}  // namespace jex::video
