#include "video/gui/VideoFrameView.h"

#include <algorithm>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/region.h>

using jex::video::VideoFrame;

VideoFrameView::VideoFrameView(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& name)
    : wxPanel(parent, id, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, name),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->view = this;
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &VideoFrameView::OnPaint, this);
  Bind(wxEVT_SIZE, &VideoFrameView::OnSize, this);
}

VideoFrameView::~VideoFrameView() {
  PlainLock lock(mailbox_->mutex);
  mailbox_->view = nullptr;
}

jex::video::FrameReceiver VideoFrameView::GetReceiver() {
  std::shared_ptr<Mailbox> mailbox = mailbox_;
  return [mailbox](std::shared_ptr<const VideoFrame> frame) {
    PlainLock lock(mailbox->mutex);
    mailbox->newest = std::move(frame);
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
    mailbox_->fetchPending = false;
  }
  if (!frame || frame->rgb.empty()) return;
  const bool sameSize = shown_ && shown_->width == frame->width && shown_->height == frame->height;
  shown_ = std::move(frame);
  scaled_ = wxBitmap();
  ++framesShown_;
  // A picture of the same size covers the same place: only that is redrawn.
  const wxRect place = PicturePlace();
  if (sameSize && !place.IsEmpty()) {
    RefreshRect(place, false);
  } else {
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
    mailbox_->newest.reset();
  }
  shown_.reset();
  scaled_ = wxBitmap();
  Refresh(false);
}

void VideoFrameView::OnSize(wxSizeEvent& event) {
  scaled_ = wxBitmap();
  event.Skip();
}

wxRect VideoFrameView::PicturePlace() const {
  const wxSize area = GetClientSize();
  if (!shown_ || area.x <= 0 || area.y <= 0) return wxRect();
  // Fit the picture, keeping its proportions.
  double scale = std::min(static_cast<double>(area.x) / shown_->width, static_cast<double>(area.y) / shown_->height);
  int w = std::max(1, static_cast<int>(shown_->width * scale));
  int h = std::max(1, static_cast<int>(shown_->height * scale));
  return wxRect((area.x - w) / 2, (area.y - h) / 2, w, h);
}

void VideoFrameView::OnPaint(wxPaintEvent&) {
  // The toolkit buffers the window already; a second buffer would only copy.
  wxPaintDC dc(this);
  const wxSize area = GetClientSize();
  const wxRect place = PicturePlace();
  if (place.IsEmpty()) {
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetTextForeground(wxColour(220, 220, 220));
    wxSize text = dc.GetTextExtent(message_);
    dc.DrawText(message_, (area.x - text.x) / 2, (area.y - text.y) / 2);
    return;
  }
  if (!scaled_.IsOk() || scaled_.GetSize() != place.GetSize()) {
    // The image borrows the frame's bytes; shown_ keeps them alive.
    wxImage image(shown_->width, shown_->height, const_cast<unsigned char*>(shown_->rgb.data()), true);
    scaled_ = place.GetSize() == image.GetSize()
                  ? wxBitmap(image)
                  : wxBitmap(image.Scale(place.width, place.height, wxIMAGE_QUALITY_BILINEAR));
  }
  // Black only beside the picture: the picture covers its own place.
  wxRegion bars(0, 0, area.x, area.y);
  bars.Subtract(place);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  for (wxRegionIterator bar(bars); bar; ++bar) dc.DrawRectangle(bar.GetRect());
  dc.DrawBitmap(scaled_, place.GetTopLeft());
}
