#include "core/widgets/GuiUtil.h"

#include <wx/display.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/window.h>

namespace {

// The program's own pictures are PNG and JPEG; make sure those two can be
// read even where the application has not installed every handler yet.
void EnsureImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

}  // namespace

wxBitmap GetBitmapFromMemory(const void* data, std::size_t length, wxBitmapType type) {
  if (!data || length == 0) return wxBitmap();
  EnsureImageHandlers();
  wxMemoryInputStream stream(data, length);
  wxImage image;
  {
    wxLogNull quiet;  // unreadable data gives an invalid bitmap, not a message
    if (!image.LoadFile(stream, type)) return wxBitmap();
  }
  return wxBitmap(image);
}

void ForceRelayout(wxWindow* window) {
  if (!window) return;
  const wxSize size = window->GetSize();
  window->SetSize(size.x + 1, size.y + 1);
  window->Update();
  window->SetSize(size);
  window->Update();
}

void RelayoutAncestors(wxWindow* window) {
  for (wxWindow* w = window; w; w = w->GetParent()) {
    w->Layout();
    w->Refresh(true);
    w->Update();
    if (w->IsTopLevel()) break;
  }
}

void CentreOnPanel(wxWindow* panel, wxWindow* message) {
  if (!message) return;
  wxRect area;
  if (panel) {
    area = wxRect(panel->GetScreenPosition(), panel->GetSize());
  } else {
    area = wxRect(wxPoint(0, 0), wxGetDisplaySize());
  }
  const wxSize size = message->GetSize();
  message->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}
