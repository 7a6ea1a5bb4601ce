/*
 * Shows a bold message in a frame sized once for the message plus four dots, so the growing trail
 * never needs a resize. A one-second timer bound to this frame advances the dot count and
 * repaints; SetMessage resets the count and refits.
 */
#include "core/widgets/WorkingMessage.h"

#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
constexpr int kTimerId = 0;
constexpr std::uint8_t kMostDots = 4;
}  // namespace

wxWorkingMessage::wxWorkingMessage(const wxString& message, wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxString& name, const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, name), message_(message), timer_(this, kTimerId) {
  Bind(wxEVT_TIMER, &wxWorkingMessage::OnTimer, this, kTimerId);
  SetBackgroundColour(*wxWHITE);
  text_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxALIGN_CENTRE | wxST_NO_AUTORESIZE, "staticText");
  font_ = text_->GetFont();
  font_.SetPointSize(font_.GetPointSize() + 4);
  font_.SetWeight(wxFONTWEIGHT_BOLD);
  text_->SetFont(font_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(text_, 1, wxEXPAND | wxALL, 7);
  SetSizer(sizer);
  text_->SetLabelText(message_);
  FitToMessage();
  // Stays hidden until the caller shows it, though the timer already ticks and cycles the dots.
  Hide();
  timer_.Start(kTickMilliseconds);
}

// Stopped so that no tick reaches the frame while it is being destroyed.
wxWorkingMessage::~wxWorkingMessage() { timer_.Stop(); }

void wxWorkingMessage::FitToMessage() {
  Layout();
  wxClientDC dc(this);
  dc.SetFont(font_);
  // Four dots is the longest trail OnTimer shows; the 20 pixels of margin cover the sizer's
  // 7-pixel border on each side (14).
  const wxSize extent = dc.GetTextExtent(message_ + "....");
  SetSize(extent.x + 20, extent.y + 20);
}

void wxWorkingMessage::SetMessage(const wxString& message) {
  message_ = message;
  dots_ = 0;
  text_->SetLabelText(message_);
  FitToMessage();
  Refresh();
  Update();
}

wxString wxWorkingMessage::GetShownText() const { return text_->GetLabelText(); }

void wxWorkingMessage::OnTimer(wxTimerEvent&) {
  // The count runs 0, 1, 2, 3, 4 and then wraps: from 4 the next tick gives 0, showing the bare
  // message.
  dots_ = dots_ >= kMostDots ? 0 : dots_ + 1;
  text_->SetLabelText(message_ + wxString('.', dots_));
  Refresh();
  Update();
}
