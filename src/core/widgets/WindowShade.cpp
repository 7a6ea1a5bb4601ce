#include "core/widgets/WindowShade.h"

#include <wx/generic/statbmpg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "core/widgets/GuiUtil.h"
#include "core/widgets/WidgetImages.h"

namespace {
constexpr int kHeaderBitmapId = 0;
}

wxWindowShade::wxWindowShade(wxWindow* parent, const wxString& title, const wxString& name, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxPanel(parent, wxID_ANY, pos, size, style, name) {
  namespace img = jex::widgets::images;
  openBitmap_ = GetBitmapFromMemory(img::shade_open_png, img::shade_open_png_size);
  closedBitmap_ = GetBitmapFromMemory(img::shade_closed_png, img::shade_closed_png_size);

  header_ = new wxGenericStaticBitmap(this, kHeaderBitmapId, openBitmap_, wxDefaultPosition, wxDefaultSize, 0,
                                      "staticBitmap");
  title_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
  content_ = new wxStaticBoxSizer(wxVERTICAL, this, wxEmptyString);

  auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
  headerRow->Add(header_, 0, wxALL, 2);
  headerRow->Add(title_, 0, 0, 0);
  auto* main = new wxBoxSizer(wxVERTICAL);
  main->Add(headerRow, 0, wxEXPAND | wxALL, 0);
  main->Add(content_, 1, wxEXPAND, 0);
  SetSizer(main);

  // The second press of a double click comes as a double click: a press too.
  header_->Bind(wxEVT_LEFT_DOWN, &wxWindowShade::OnHeaderClick, this);
  header_->Bind(wxEVT_LEFT_DCLICK, &wxWindowShade::OnHeaderClick, this);
  SetTitle(title);
  // Open, but leave the windows above alone: the shade is not in their
  // layout yet, and fitting the top-level window now would shrink it to
  // whatever it holds so far.
  ShowOpenState(true);
}

void wxWindowShade::SetTitle(const wxString& title) {
  title_->SetLabelText(title);
  Layout();
}

wxString wxWindowShade::GetTitle() const { return title_->GetLabelText(); }

wxWindow* wxWindowShade::SetPanel(wxWindow* panel) {
  wxWindow* previous = panel_;
  if (previous) content_->Detach(previous);
  panel_ = panel;
  if (panel_) {
    panel_->Show(open_);
    content_->Add(panel_, 0, 0, 0);
  }
  Layout();
  return previous;
}

void wxWindowShade::ShowOpenState(bool open) {
  open_ = open;
  header_->SetBitmap(open ? openBitmap_ : closedBitmap_);
  if (panel_) panel_->Show(open);
  content_->ShowItems(open);
  content_->GetStaticBox()->Show(open);
  Layout();
  Fit();
}

void wxWindowShade::SetExpanded(bool open) {
  ShowOpenState(open);

  // The windows around it are laid out where they are, not nudged in size:
  // a size set on a notebook's page stays the toolkit's least size for it,
  // and a window fitted smaller than that then has the toolkit complain at
  // every layout.
  wxWindow* top = wxGetTopLevelParent(this);
  for (wxWindow* w = GetParent(); w && w != top; w = w->GetParent()) LayOut(w);
  if (auto* frame = wxDynamicCast(top, wxTopLevelWindow)) {
    if (frame->IsMaximized())
      ForceRelayout(frame);
    else
      frame->Fit();
  }
}

void wxWindowShade::OnHeaderClick(wxMouseEvent&) { SetExpanded(!open_); }
