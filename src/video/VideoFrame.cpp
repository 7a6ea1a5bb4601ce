/*
 * Builds a display bin, videoconvert to an RGB capsfilter to an appsink, and copies every sample
 * the appsink gets into a VideoFrame for a FrameReceiver. The appsink callbacks get the receiver
 * pointer as user data and pass each sample to HandOver. HandOver maps the buffer, copies its rows
 * without their padding and calls the receiver on the streaming thread. The pointer is neither
 * copied nor owned, so the receiver must outlive the sink.
 */
#include "video/VideoFrame.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstring>

#include "video/GstSupport.h"

namespace jex::video {
namespace {

GstFlowReturn HandOver(GstSample* sample, const FrameReceiver* receiver) {
  // A null sample only means no frame this time; the stream goes on.
  if (!sample) return GST_FLOW_OK;
  GstVideoInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  GstMapInfo map;
  // An empty receiver gets no copy, and the buffer is not mapped.
  if (buffer && caps && gst_video_info_from_caps(&info, caps) && *receiver &&
      gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    auto frame = std::make_shared<VideoFrame>();
    frame->width = GST_VIDEO_INFO_WIDTH(&info);
    frame->height = GST_VIDEO_INFO_HEIGHT(&info);
    frame->timestampNs = GST_BUFFER_PTS_IS_VALID(buffer) ? static_cast<int64_t>(GST_BUFFER_PTS(buffer)) : -1;
    // A packed row is width x 3 bytes, while the buffer's stride may be larger. For width 10 the
    // row is 30 bytes and the stride can be 32.
    const size_t row = static_cast<size_t>(frame->width) * 3;
    const size_t stride = static_cast<size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    if (frame->width > 0 && frame->height > 0 && stride >= row &&
        map.size >= stride * static_cast<size_t>(frame->height - 1) + row) {
      frame->rgb.resize(row * static_cast<size_t>(frame->height));
      for (int y = 0; y < frame->height; ++y)
        std::memcpy(frame->rgb.data() + row * static_cast<size_t>(y), map.data + stride * static_cast<size_t>(y), row);
      (*receiver)(std::move(frame));
    }
    gst_buffer_unmap(buffer, &map);
  }
  // The sample is released on every path. The callbacks always return OK, so a frame that cannot
  // be shown never stops the stream.
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstFlowReturn OnSample(GstAppSink* sink, gpointer receiver) {
  return HandOver(gst_app_sink_pull_sample(sink), static_cast<const FrameReceiver*>(receiver));
}

// Preroll samples are handed over too, so a paused pipeline shows its first frame after a load or
// a seek.
GstFlowReturn OnPreroll(GstAppSink* sink, gpointer receiver) {
  return HandOver(gst_app_sink_pull_preroll(sink), static_cast<const FrameReceiver*>(receiver));
}

}  // namespace

GstElement* MakeDisplaySink(const FrameReceiver* receiver, bool sync) {
  GstElement* bin = gst_bin_new("display");
  GstElement* convert = MakeElement("videoconvert");
  GstElement* filter = MakeElement("capsfilter");
  GstElement* sink = MakeElement("appsink");
  if (!bin || !convert || !filter || !sink) {
    for (GstElement* e : {bin, convert, filter, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    return nullptr;
  }
  GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGB");
  g_object_set(filter, "caps", rgb, nullptr);
  gst_caps_unref(rgb);
  // With sync the sink waits for each frame's time, keeps frames and sends QoS. Without it the
  // sink drops old frames, so at most one waits. enable-last-sample off keeps the sink from
  // holding a reference to the last buffer.
  g_object_set(sink, "sync", sync ? TRUE : FALSE, "max-buffers", 1u, "drop", sync ? FALSE : TRUE, "enable-last-sample",
               FALSE, "qos", sync ? TRUE : FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = OnSample;
  callbacks.new_preroll = OnPreroll;
  // The const_cast only fits the gpointer parameter; the callbacks read the receiver through a
  // const pointer. No destroy function is given, because the receiver is not owned.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, const_cast<FrameReceiver*>(receiver), nullptr);
  gst_bin_add_many(GST_BIN(bin), convert, filter, sink, nullptr);
  gst_element_link_many(convert, filter, sink, nullptr);
  GstPad* pad = gst_element_get_static_pad(convert, "sink");
  // The ghost pad exposes videoconvert's input as the bin's "sink", so the bin links like one
  // element.
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
  gst_object_unref(pad);
  return bin;
}

}  // namespace jex::video
