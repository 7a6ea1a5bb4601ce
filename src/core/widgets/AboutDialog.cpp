#include "core/widgets/AboutDialog.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/dcbuffer.h>

#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetImages.h"

namespace {
constexpr int kOkId = 0;
}

AboutDialog::AboutDialog(wxWindow* parent, const wxString& productLine, const wxString& versionLine,
                         const wxString& buildDate, const wxString& buildTime, wxWindowID id, const wxString& title,
                         const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name),
      product_(productLine),
      version_(versionLine),
      build_(wxString::Format("Built: %s %s", buildDate, buildTime)) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Fixed places: keep the toolkit from stretching the only child, the
  // button, over the whole dialog.
  SetAutoLayout(true);
  ok_ = new wxButton(this, kOkId, "OK", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
  ok_->Move(290, 425);
  ok_->Bind(wxEVT_BUTTON, &AboutDialog::OnOk, this);
  // Escape (and the close box) acts as OK: the box only tells, there is nothing to cancel.
  SetEscapeId(kOkId);
  Bind(wxEVT_PAINT, &AboutDialog::OnPaint, this);
  namespace img = jex::widgets::images;
  logo_ = GetBitmapFromMemory(img::logo_png, img::logo_png_size);
  Refresh();
}

wxRect AboutDialog::Draw(wxDC& dc) {
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  if (logo_.IsOk()) dc.DrawBitmap(logo_, 0, 0, false);
  wxFont font = dc.GetFont();
  if (!font.IsOk()) font = GetFont();
  font.SetWeight(wxFONTWEIGHT_BOLD);
  // A long product line is written smaller rather than cut at the edge.
  const int room = std::max(GetClientSize().x, logo_.IsOk() ? logo_.GetWidth() : 0) - productAt_.x - 10;
  wxSize extent;
  for (int points = 24; points >= 8; --points) {
    font.SetPointSize(points);
    dc.SetFont(font);
    extent = dc.GetTextExtent(product_);
    if (extent.x <= room) break;
  }
  dc.SetTextForeground(productColour_);
  dc.DrawText(product_, productAt_);
  const wxRect product(productAt_, extent);
  font.SetPointSize(10);
  font.SetWeight(wxFONTWEIGHT_LIGHT);
  dc.SetFont(font);
  dc.SetTextForeground(versionColour_);
  dc.DrawText(version_, versionAt_);
  dc.DrawText(build_, buildAt_);
  return product;
}

void AboutDialog::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  Draw(dc);
}

void AboutDialog::OnOk(wxCommandEvent&) {
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
}
