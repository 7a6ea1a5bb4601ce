/*
 * Carries decoded pictures from pipeline threads to this panel. The receiver stores each frame as
 * the mailbox's newest and schedules FetchFrame on the GUI thread only if no fetch is already
 * waiting. FetchFrame takes the frame, drops the cached cairo surface and invalidates either the
 * picture's rectangle or the whole panel. OnPaint rebuilds the surface from shown_ when needed,
 * paints the bars around the fitted rectangle black and lets cairo scale the surface into that
 * rectangle; with no picture it draws the message on black. The destructor clears the mailbox's
 * view pointer under the lock, so a receiver called later stores its frame but schedules nothing.
 */
#include "video/gui/VideoFrameView.h"

#include <algorithm>
#include <cstdint>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/region.h>

using jex::video::VideoFrame;

namespace {

// The frame's RGB rows in cairo's 32-bit pixels, in one pass: cairo scales
// it while painting, without a scaled copy or a toolkit bitmap per picture.
cairo_surface_t* ToSurface(const VideoFrame& frame) {
  // RGB24 uses 32 bits per pixel with the top byte unused. The copy expects frame.rgb to hold
  // width * height * 3 bytes in rows with no padding.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.width, frame.height);
  // A surface that fails to be created (for example, a bad size) gives nullptr, and OnPaint then
  // draws only the black bars.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // cairo requires a flush before the pixel data is written directly, and mark_dirty afterwards so
  // it rereads them.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const uint8_t* in = frame.rgb.data();
  for (int y = 0; y < frame.height; ++y) {
    // Output rows are addressed by cairo's stride, which can be larger than width * 4; input rows
    // are read back to back.
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(stride) * static_cast<size_t>(y));
    for (int x = 0; x < frame.width; ++x, in += 3)
      out[x] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | uint32_t{in[2]};
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

VideoFrameView::VideoFrameView(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& name)
    : FocuslessPanel(parent, id, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, name),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->view = this;
  // The paint style turns off background erasing: OnPaint covers every pixel itself, so there is
  // no flash between frames.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &VideoFrameView::OnPaint, this);
}

VideoFrameView::~VideoFrameView() {
  // Under the lock, so a receiver running on another thread either finishes scheduling before this
  // or sees the null view afterwards.
  PlainLock lock(mailbox_->mutex);
  mailbox_->view = nullptr;
}

jex::video::FrameReceiver VideoFrameView::GetReceiver() {
  // The lambda holds its own copy of the shared pointer, so the mailbox lives as long as any
  // receiver does.
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  return [mailbox](std::shared_ptr<const VideoFrame> frame) {
    PlainLock lock(mailbox->mutex);
    mailbox->newest = std::move(frame);
    // Only one fetch waits at a time. If three frames arrive before it runs, each replaces newest,
    // only the last is shown, and framesShown_ goes up by one.
    if (mailbox->view && !mailbox->fetchPending) {
      mailbox->fetchPending = true;
      mailbox->view->CallAfter(&VideoFrameView::FetchFrame);
    }
  };
}

void VideoFrameView::FetchFrame() {
  std::shared_ptr<const VideoFrame> frame;
  {
    PlainLock lock(mailbox_->mutex);
    frame = std::move(mailbox_->newest);
    // Cleared under the same lock, so the next frame to arrive schedules a new fetch.
    mailbox_->fetchPending = false;
  }
  // A cleared mailbox or an empty frame keeps the current picture as it is.
  if (!frame || frame->rgb.empty()) return;
  const bool sameSize = shown_ && shown_->width == frame->width && shown_->height == frame->height;
  shown_ = std::move(frame);
  // The old surface belongs to the old frame; the next paint builds a new one from shown_.
  picture_.reset();
  ++framesShown_;
  // A picture of the same size covers the same place: only that is redrawn.
  const wxRect place = PicturePlace();
  if (sameSize && !place.IsEmpty()) {
    RefreshRect(place, false);
  } else {
    // The first picture, or one of a new size, changes the bars around the picture too, so the
    // whole panel is repainted.
    Refresh(false);
  }
}

void VideoFrameView::SetMessage(const wxString& text) {
  message_ = text;
  Refresh(false);
}

void VideoFrameView::ClearPicture() {
  {
    PlainLock lock(mailbox_->mutex);
    // The mailbox is emptied as well, so a fetch already waiting cannot bring an older picture
    // back.
    mailbox_->newest.reset();
  }
  shown_.reset();
  picture_.reset();
  Refresh(false);
}

wxRect VideoFrameView::PicturePlace() const {
  const wxSize area = GetClientSize();
  if (!shown_ || area.x <= 0 || area.y <= 0) return wxRect();
  // Fit the picture, keeping its proportions.
  double scale = std::min(static_cast<double>(area.x) / shown_->width, static_cast<double>(area.y) / shown_->height);
  // Each side is at least one pixel, so a tiny area still gives a rectangle that is not empty.
  int w = std::max(1, static_cast<int>(shown_->width * scale));
  int h = std::max(1, static_cast<int>(shown_->height * scale));
  return wxRect((area.x - w) / 2, (area.y - h) / 2, w, h);
}

void VideoFrameView::OnPaint(wxPaintEvent&) {
  // The toolkit buffers the window already; a second buffer would only copy.
  wxPaintDC dc(this);
  const wxSize area = GetClientSize();
  const wxRect place = PicturePlace();
  // No picture, or a panel with no size: black with the message centred.
  if (place.IsEmpty()) {
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(wxColour(220, 220, 220));
    wxSize text = dc.GetTextExtent(message_);
    dc.DrawText(message_, (area.x - text.x) / 2, (area.y - text.y) / 2);
    return;
  }
  if (!picture_) picture_.reset(ToSurface(*shown_));
  // Black only beside the picture: the picture covers its own place.
  wxRegion bars(0, 0, area.x, area.y);
  bars.Subtract(place);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  for (wxRegionIterator bar(bars); bar; ++bar) dc.DrawRectangle(bar.GetRect());
  // Drawing the picture needs the paint DC's native cairo context; when there is none, or the
  // surface failed, only the bars are drawn.
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
  if (!cr || !picture_) return;
  // Saved and restored so the clip and transform do not remain on the DC's context after this
  // paint.
  cairo_save(cr);
  cairo_rectangle(cr, place.x, place.y, place.width, place.height);
  cairo_clip(cr);
  cairo_translate(cr, place.x, place.y);
  // Maps surface pixels to the fitted rectangle: a 320-wide frame in a 400-wide place is scaled by
  // 1.25.
  cairo_scale(cr, static_cast<double>(place.width) / shown_->width, static_cast<double>(place.height) / shown_->height);
  cairo_set_source_surface(cr, picture_.get(), 0, 0);
  // Edge pixels repeat outward, so the picture's border is not blended with what lies beside it.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}
