/*
 * Holds the drawing look of a legend entry: colour, pen, brush, font and an optional context menu,
 * which it owns. PlottableObject also keeps a list of holders. When it is destroyed, it tells each
 * one through ForgetPlottable, and each holder then removes itself with DetachHolder.
 */
#include "plot/plot2d/PlottableObject.h"

#include <algorithm>
#include <wx/menu.h>
#include <wx/settings.h>

#include "plot/plot2d/PlotterWindow.h"

LegendableObject::LegendableObject(const wxColour& colour, bool drawsWithPen, const wxPen& pen, bool fillsWithBrush,
                                   const wxBrush& brush)
    : drawsWithPen_(drawsWithPen),
      fillsWithBrush_(fillsWithBrush),
      pen_(pen),
      brush_(brush),
      colour_(colour),
      font_(*wxNORMAL_FONT) {}

LegendableObject::~LegendableObject() { delete contextMenu_; }

void LegendableObject::OnMenuCommand(wxCommandEvent&) {}

void LegendableObject::SetContextMenu(wxMenu* menu) {
  // Passing the current menu again must not delete it; any other earlier menu is deleted because
  // the object owns it.
  if (menu == contextMenu_) return;
  delete contextMenu_;
  contextMenu_ = menu;
}

PlottableObject::PlottableObject() : LegendableObject(wxNullColour, false, wxNullPen, false, wxNullBrush) {}

PlottableObject::~PlottableObject() {
  // Each holder detaches itself in ForgetPlottable; work on a copy.
  std::vector<PlotObjectHolder*> holders = holders_;
  for (PlotObjectHolder* holder : holders) holder->ForgetPlottable(this);
}

void PlottableObject::AttachHolder(PlotObjectHolder* holder) {
  // Duplicates are ignored, so each holder is told once on destruction.
  if (std::find(holders_.begin(), holders_.end(), holder) == holders_.end()) holders_.push_back(holder);
}

void PlottableObject::DetachHolder(PlotObjectHolder* holder) {
  holders_.erase(std::remove(holders_.begin(), holders_.end(), holder), holders_.end());
  // An owner that detaches is no longer refreshed by SetEnabled.
  if (owner_ && static_cast<PlotObjectHolder*>(owner_) == holder) owner_ = nullptr;
}

void PlottableObject::SetEnabled(bool enabled) {
  // An unchanged state returns without a refresh.
  if (enabled == enabled_.load()) return;
  if (owner_) owner_->Refresh(true);
  enabled_.store(enabled);
}

plot_bounds_t PlottableObject::GetBounds() { return bounds_; }
