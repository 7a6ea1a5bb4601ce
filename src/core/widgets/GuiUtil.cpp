#include "core/widgets/GuiUtil.h"

#include <algorithm>
#include <map>
#include <vector>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/scrolwin.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// The program's own pictures are PNG and JPEG; make sure those two can be
// read even where the application has not installed every handler yet.
void EnsureImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
}

// The windows whose parents are laid out again once the current event is done.
std::vector<wxWeakRef<wxWindow>>& PendingRelayouts() {
  static std::vector<wxWeakRef<wxWindow>> pending;
  return pending;
}

void RelayoutPending() {
  std::vector<wxWeakRef<wxWindow>> pending;
  pending.swap(PendingRelayouts());
  // Each parent once, the innermost first, so that every parent places its
  // children at the sizes they now ask for; then each window as a whole is
  // drawn anew once.
  std::map<wxWindow*, size_t> depthFromTop;
  std::vector<wxWindow*> tops;
  for (wxWindow* window : pending) {
    if (!window || window->IsBeingDeleted()) continue;
    std::vector<wxWindow*> chain;
    for (wxWindow* w = window->GetParent(); w; w = w->GetParent()) {
      chain.push_back(w);
      if (w->IsTopLevel()) break;
    }
    if (chain.empty()) continue;
    for (size_t i = 0; i < chain.size(); ++i) depthFromTop[chain[i]] = chain.size() - 1 - i;
    if (std::find(tops.begin(), tops.end(), chain.back()) == tops.end()) tops.push_back(chain.back());
  }
  std::vector<std::pair<size_t, wxWindow*>> order;
  for (const auto& [window, depth] : depthFromTop) order.emplace_back(depth, window);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [depth, window] : order)
    if (!window->IsBeingDeleted()) LayOut(window);
  for (wxWindow* top : tops)
    if (!top->IsBeingDeleted()) top->Refresh();
}

}  // namespace

void LayOut(wxWindow* window) {
  if (dynamic_cast<wxScrollHelper*>(window) && window->GetSizer()) {
    window->FitInside();
  }
  window->Layout();
}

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
    LayOut(w);
    w->Refresh(true);
    w->Update();
    if (w->IsTopLevel()) break;
  }
}

void RelayoutAncestorsSoon(wxWindow* window) {
  if (!window || !wxTheApp) return;
  std::vector<wxWeakRef<wxWindow>>& pending = PendingRelayouts();
  if (pending.empty()) wxTheApp->CallAfter(&RelayoutPending);
  pending.emplace_back(window);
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
