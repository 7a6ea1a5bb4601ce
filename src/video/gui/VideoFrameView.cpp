#include "video/gui/VideoFrameView.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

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
  shown_ = std::move(frame);
  scaled_ = wxBitmap();
  ++framesShown_;
  Refresh(false);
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

void VideoFrameView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  const wxSize area = GetClientSize();
  if (!shown_ || area.x <= 0 || area.y <= 0) {
    dc.SetTextForeground(wxColour(220, 220, 220));
    wxSize text = dc.GetTextExtent(message_);
    dc.DrawText(message_, (area.x - text.x) / 2, (area.y - text.y) / 2);
    return;
  }
  // Fit the picture, keeping its proportions.
  double scale = std::min(static_cast<double>(area.x) / shown_->width, static_cast<double>(area.y) / shown_->height);
  int w = std::max(1, static_cast<int>(shown_->width * scale));
  int h = std::max(1, static_cast<int>(shown_->height * scale));
  if (!scaled_.IsOk() || scaled_.GetWidth() != w || scaled_.GetHeight() != h) {
    // The image borrows the frame's bytes; shown_ keeps them alive.
    wxImage image(shown_->width, shown_->height, const_cast<unsigned char*>(shown_->rgb.data()), true);
    scaled_ = (w == shown_->width && h == shown_->height) ? wxBitmap(image)
                                                          : wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_BILINEAR));
  }
  dc.DrawBitmap(scaled_, (area.x - w) / 2, (area.y - h) / 2);
}
