/*
 * Enumerates cameras through a GStreamer device monitor, appends emulated test-pattern cameras,
 * and lists the video encoders whose output the avimux muxer's video pad accepts. ListVideoInputs
 * reads each device's display name and its raw-video size ranges (SizesOfCaps, DimensionValues).
 * It then makes the listed names unique with NumberRepeatedNames. FindNearestSize later picks a
 * frame size from those ranges through NearestOnGrid. The emulated count comes from a test
 * override when that is non-negative, and otherwise from the environment, read once; MakeSource
 * turns a chosen input back into a source element.
 */
#include "video/VideoDevices.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <set>

#include "video/GstSupport.h"

namespace jex::video {
namespace {

// Both the environment value and the test override are clamped to this many.
constexpr int kMaxEmulatedCameras = 8;
// Any negative value means no override, so EmulatedCameraCount falls back to the environment.
std::atomic<int> emulatedForTesting{-1};

int EmulatedFromEnvironment() {
  // The lambda runs once, on the first call; later changes to the environment variable are not
  // seen.
  static const int count = [] {
    const char* text = std::getenv("JEX_EMULATED_CAMERAS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    // Trailing text or a negative number gives 0: "3x" and "-2" both give none. An out-of-range
    // number is clamped by strtol and then by the min below, so "12" gives 8.
    if (*end != '\0' || n < 0) return 0;
    return static_cast<int>(std::min<long>(n, kMaxEmulatedCameras));
  }();
  return count;
}

// What an emulated camera offers: a few fixed sizes, as small cameras do.
std::vector<VideoSizeRange> EmulatedSizes() {
  std::vector<VideoSizeRange> sizes;
  for (auto [w, h] : {std::pair{160, 120}, {320, 240}, {640, 480}, {1280, 720}})
    sizes.push_back(VideoSizeRange{w, w, 0, h, h, 0});
  return sizes;
}

// One dimension of a caps field: a fixed int, an int range or a list of ints.
void DimensionValues(const GValue* value, std::vector<std::array<int, 3>>* out) {
  if (!value) return;
  // A fixed value is stored as a one-point range with step 0.
  if (G_VALUE_HOLDS_INT(value)) {
    int v = g_value_get_int(value);
    out->push_back({v, v, 0});
  } else if (GST_VALUE_HOLDS_INT_RANGE(value)) {
    // A step of 0 or less becomes 1, so every integer from min to max counts as offered.
    int step = gst_value_get_int_range_step(value);
    out->push_back({gst_value_get_int_range_min(value), gst_value_get_int_range_max(value), step > 0 ? step : 1});
  } else if (GST_VALUE_HOLDS_LIST(value)) {
    // A list is flattened by recursing into its values. Other value types add nothing, and so does
    // a missing field.
    for (guint i = 0; i < gst_value_list_get_size(value); ++i) DimensionValues(gst_value_list_get_value(value, i), out);
  }
}

// The grid value nearest to `want` in [min, max] with step (0: min only);
// on a tie the lower one.
int NearestOnGrid(int min, int max, int step, int want) {
  // With step 0 or an empty or one-point range, only min is offered.
  if (step <= 0 || max <= min) return min;
  if (want <= min) return min;
  // Computed in 64 bits so that want - min and the products below cannot overflow int.
  long long k = (static_cast<long long>(want) - min) / step;
  long long lower = min + k * step;
  long long upper = lower + step;
  // The highest grid value not above max. For min 0, max 10 and step 4 it is 8, so a want of 10
  // gives 8, not 10.
  long long last = min + (static_cast<long long>(max) - min) / step * step;
  if (lower >= last) return static_cast<int>(last);
  // Trace for min 160, max 1280, step 16 and want 650: k is 30, lower 640, upper 656. 650 is 10
  // from lower and 6 from upper, so the result is 656.
  return static_cast<int>(want - lower <= upper - want ? lower : upper);
}

}  // namespace

GstElement* VideoInput::MakeSource() const {
  if (!EnsureGstreamer()) return nullptr;
  // A real camera makes its own element; the emulated fields are only looked at when there is no
  // device.
  if (device) return gst_device_create_element(device.get(), nullptr);
  if (!emulated) return nullptr;
  // is-live makes the test source produce frames on the clock, as a camera does, instead of as
  // fast as it can.
  GstElement* source = MakeElement("videotestsrc");
  // Scrolling, so that a picture that stops moving shows.
  if (source) g_object_set(source, "is-live", TRUE, "pattern", pattern, "horizontal-speed", 2, nullptr);
  return source;
}

void SetEmulatedCameraCountForTesting(int count) { emulatedForTesting = std::min(count, kMaxEmulatedCameras); }

int EmulatedCameraCount() {
  int forTesting = emulatedForTesting.load();
  // An override of 0 or more wins, including 0, which hides emulated cameras set by the
  // environment.
  return forTesting >= 0 ? forTesting : EmulatedFromEnvironment();
}

std::vector<std::string> NumberRepeatedNames(const std::vector<std::string>& names) {
  std::vector<std::string> listed;
  std::set<std::string> taken;
  for (const std::string& name : names) {
    std::string entry = name;
    // Trace for {"Cam", "Cam", "Cam (2)"}: the second becomes "Cam (2)", so the third finds "Cam
    // (2)" taken and becomes "Cam (2) (2)". Output positions match the input.
    for (int k = 2; taken.count(entry); ++k) entry = name + " (" + std::to_string(k) + ")";
    taken.insert(entry);
    listed.push_back(entry);
  }
  return listed;
}

std::vector<VideoSizeRange> SizesOfCaps(const GstCaps* caps) {
  std::vector<VideoSizeRange> sizes;
  // Null or ANY caps give no ranges, and FindNearestSize then reports found as false.
  if (!caps || gst_caps_is_any(caps)) return sizes;
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* s = gst_caps_get_structure(caps, i);
    // Only raw-video structures count; other formats in the same caps are skipped.
    if (!gst_structure_has_name(s, "video/x-raw")) continue;
    std::vector<std::array<int, 3>> widths, heights;
    DimensionValues(gst_structure_get_value(s, "width"), &widths);
    DimensionValues(gst_structure_get_value(s, "height"), &heights);
    // Every width range is paired with every height range: 2 widths and 3 heights give 6 ranges,
    // whether or not the device offers each pair.
    for (auto& w : widths)
      for (auto& h : heights) sizes.push_back(VideoSizeRange{w[0], w[1], w[2], h[0], h[1], h[2]});
  }
  return sizes;
}

NearestSize FindNearestSize(const std::vector<VideoSizeRange>& sizes, int width, int height) {
  NearestSize best;
  long long bestDistance = 0;
  for (const VideoSizeRange& range : sizes) {
    int w = NearestOnGrid(range.minWidth, range.maxWidth, range.widthStep, width);
    int h = NearestOnGrid(range.minHeight, range.maxHeight, range.heightStep, height);
    long long distance = std::llabs(static_cast<long long>(w) - width) + std::llabs(static_cast<long long>(h) - height);
    // The strict < keeps the earlier range on a tie. Example: for 800x600 among the emulated
    // sizes, 640x480 is 280 away and 1280x720 is 600 away, so 640x480 wins.
    if (!best.found || distance < bestDistance) {
      best = NearestSize{w, h, true};
      bestDistance = distance;
      // An exact match cannot be beaten, so the search stops.
      if (distance == 0) break;
    }
  }
  return best;
}

std::vector<VideoInput> ListVideoInputs() {
  std::vector<VideoInput> inputs;
  // Without GStreamer only the emulated cameras are listed.
  if (EnsureGstreamer()) {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* item = devices; item; item = item->next) {
      auto* device = GST_DEVICE(item->data);
      VideoInput input;
      gchar* name = gst_device_get_display_name(device);
      // A device without a display name is listed as "Camera".
      input.deviceName = name ? name : "Camera";
      g_free(name);
      GstCaps* caps = gst_device_get_caps(device);
      input.sizes = SizesOfCaps(caps);
      if (caps) gst_caps_unref(caps);
      // An own reference is taken because the device list is unreffed below. The shared_ptr drops
      // that reference when the last copy of the input goes.
      input.device = std::shared_ptr<GstDevice>(GST_DEVICE(gst_object_ref(device)), GstObjectUnref());
      inputs.push_back(std::move(input));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
  }
  // The count is read on every pass, so an override changed meanwhile can change the number of
  // emulated cameras.
  for (int i = 0; i < EmulatedCameraCount(); ++i) {
    VideoInput input;
    input.deviceName = "Test pattern " + std::to_string(i + 1) + " (emulated)";
    input.emulated = true;
    static const int kPatterns[] = {0 /* colour bars */, 18 /* ball */, 24 /* gamut */, 1 /* snow */};
    // The four patterns repeat from the fifth emulated camera on.
    input.pattern = kPatterns[i % 4];
    input.sizes = EmulatedSizes();
    inputs.push_back(std::move(input));
  }
  std::vector<std::string> names;
  for (const VideoInput& input : inputs) names.push_back(input.deviceName);
  // Real and emulated cameras are numbered together, so every listed name is unique; deviceName
  // keeps the name as given.
  names = NumberRepeatedNames(names);
  for (size_t i = 0; i < inputs.size(); ++i) inputs[i].name = names[i];
  return inputs;
}

// This builds the whole list, probing every device, just to count it.
int CountVideoInputs() { return static_cast<int>(ListVideoInputs().size()); }

std::vector<VideoCompressor> ListVideoCompressors() {
  std::vector<VideoCompressor> compressors;
  if (!EnsureGstreamer()) return compressors;
  // The factory lookup returns a reference, which is released once the pad templates have been
  // read.
  GstElementFactory* avimux = gst_element_factory_find("avimux");
  if (!avimux) return compressors;
  GstCaps* accepted = nullptr;
  for (const GList* t = gst_element_factory_get_static_pad_templates(avimux); t; t = t->next) {
    auto* templ = static_cast<GstStaticPadTemplate*>(t->data);
    // The first sink template whose name starts with "video" gives the caps that the muxer's video
    // input accepts.
    if (templ->direction == GST_PAD_SINK && g_str_has_prefix(templ->name_template, "video")) {
      accepted = gst_static_pad_template_get_caps(templ);
      break;
    }
  }
  gst_object_unref(avimux);
  // With no such template, no compressor is offered.
  if (!accepted) return compressors;
  // Raw video is the "None" entry, not a compressor.
  GstCaps* raw = gst_caps_from_string("video/x-raw");
  // GST_RANK_NONE lets every rank through. Sorting by rank then puts the highest-ranked encoders
  // first.
  GList* encoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER, GST_RANK_NONE);
  encoders = g_list_sort(encoders, gst_plugin_feature_rank_compare_func);
  for (GList* item = encoders; item; item = item->next) {
    auto* factory = GST_ELEMENT_FACTORY(item->data);
    bool fits = false;
    for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t && !fits; t = t->next) {
      auto* templ = static_cast<GstStaticPadTemplate*>(t->data);
      if (templ->direction != GST_PAD_SRC) continue;
      GstCaps* produced = gst_static_pad_template_get_caps(templ);
      // An encoder fits when one of its outputs can go into the muxer but cannot be raw video, so
      // encoders that might emit raw frames are left out.
      fits = gst_caps_can_intersect(produced, accepted) && !gst_caps_can_intersect(produced, raw);
      gst_caps_unref(produced);
    }
    if (!fits) continue;
    const gchar* longName = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
    const gchar* id = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    // Listed as "<long name> (<factory>)"; the factory name stands in for a missing long name.
    compressors.push_back(VideoCompressor{std::string(longName ? longName : id) + " (" + id + ")", id});
  }
  gst_plugin_feature_list_free(encoders);
  gst_caps_unref(raw);
  gst_caps_unref(accepted);
  return compressors;
}

int PreferredCompressor(const std::vector<VideoCompressor>& compressors) {
  for (size_t i = 0; i < compressors.size(); ++i)
    if (compressors[i].factory == "jpegenc") return static_cast<int>(i);
  return -1;
}

}  // namespace jex::video
