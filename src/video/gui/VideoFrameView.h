// A panel that shows the newest picture of a video pipeline, scaled to fit
// with its proportions kept, or a short message while there is none.
//
// Pictures arrive on GStreamer's streaming threads through the receiver; the
// newest one waits in a mailbox and one CallAfter at a time fetches it on the
// GUI thread, so a slow GUI drops pictures instead of queueing them. The
// mailbox outlives the panel: a late picture finds no panel and is dropped.
// A picture only: it takes no keyboard focus.
#pragma once

#include <cairo.h>

#include <memory>

#include "core/util/PlainMutex.h"
#include "core/widgets/FocuslessPanel.h"
#include "video/VideoFrame.h"

class VideoFrameView : public jex::widgets::FocuslessPanel {
 public:
  VideoFrameView(wxWindow* parent, wxWindowID id = wxID_ANY, const wxSize& size = wxDefaultSize,
                 const wxString& name = "videoFrameView");
  ~VideoFrameView() override;

  // For a pipeline: may be called from any thread.
  jex::video::FrameReceiver GetReceiver();

  // The text shown while there is no picture.
  void SetMessage(const wxString& text);
  wxString GetMessageForTesting() const { return message_; }
  // Forgets the picture (the message shows again).
  void ClearPicture();

  // The picture shown now (null when none) and how many have been shown.
  std::shared_ptr<const jex::video::VideoFrame> GetShownFrameForTesting() const { return shown_; }
  uint64_t GetFramesShownForTesting() const { return framesShown_; }

 private:
  struct Mailbox {
    PlainMutex mutex;
    std::shared_ptr<const jex::video::VideoFrame> newest JEX_GUARDED_BY(mutex);
    bool fetchPending JEX_GUARDED_BY(mutex) = false;
    VideoFrameView* view JEX_GUARDED_BY(mutex) = nullptr;
  };

  void FetchFrame();
  // Where the picture goes: fitted, proportions kept, centred; empty when
  // there is no picture.
  wxRect PicturePlace() const;
  void OnPaint(wxPaintEvent& event);

  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<const jex::video::VideoFrame> shown_;
  // shown_ in cairo's pixel layout, made once per picture; the paint scales
  // it to the panel's size.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> picture_{nullptr, &cairo_surface_destroy};
  uint64_t framesShown_ = 0;
  wxString message_;
};
