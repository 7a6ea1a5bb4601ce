// The legend beside a 2-D plot: a row per entry with a colour swatch and the
// entry's name. A click on a swatch switches the entry on or off; a right
// click offers to disable it or all others, show all, edit its pen and brush,
// and the entry's own menu as "Options".
#pragma once

#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/scrolwin.h>

#include "plot/plot2d/ObjArray.h"
#include "plot/plot2d/PlottableObject.h"
#include "plot/plot2d/RightClickMenuHandler.h"

class wxMenuItem;
class wxPenBrushDialog;

class PlotLegend : public wxScrolledWindow,
                   public PlottableObject,
                   public wxRightClickMenuHandler,
                   public PlotObjectHolder {
 public:
  enum { ID_DISABLE = 0, ID_DISABLE_OTHERS = 1, ID_SHOW_ALL = 2, ID_EDIT_STYLE = 3 };
  static constexpr int kRowHeight = 13;
  static constexpr int kSwatchLeft = 4;  // a click on x 4..12 hits a swatch
  static constexpr int kSwatchRight = 12;

  PlotLegend(wxWindow* parent, const wxString& name);
  ~PlotLegend() override;

  // Entries in display order; the objects are not owned.
  void AddItem(PlottableObject* object);
  void RemoveItem(PlottableObject* object);
  const ObjArray<PlottableObject>& GetItems() const { return items_; }
  PlottableObject* GetContextItem() const { return contextItem_; }
  // The row under a scroll-corrected y.
  static int RowAt(int y) { return (y - 3) / kRowHeight; }

  // The legend draws itself in its own window: this only has it drawn anew,
  // later, when an entry's look has changed.
  void Draw(wxDC& dc, plot_viewport_t& view) override;
  void ForgetPlottable(PlottableObject* object) override;

  // The menu's commands, as a choice from the pop-up runs them.
  void RunMenuCommand(wxCommandEvent& event);

 private:
  // What a row shows of its entry.
  struct EntryLook {
    wxString name;
    wxColour colour;
    wxPen pen;
    wxBrush brush;
    bool enabled;
    bool operator==(const EntryLook&) const = default;
  };
  std::vector<EntryLook> LookOfEntries() const;
  int ImageHeight() const { return 16 * static_cast<int>(items_.size()) + 9; }
  // The scrolled area: the entries' rows, as wide as the window.
  void UpdateVirtualSize();
  void RenderImage();
  void RemoveOptionsItem();
  void RepaintOwner();
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);

  ObjArray<PlottableObject> items_;
  wxBitmap image_;
  wxMemoryDC imageDC_;
  wxPoint press_{-1, -1};
  wxPoint mouse_{-1, -1};
  int imageHeight_ = 9;
  int imageWidth_ = 0;
  PlottableObject* contextItem_ = nullptr;
  wxMenuItem* optionsItem_ = nullptr;
  wxPenBrushDialog* styleDialog_ = nullptr;  // made on first use
  std::vector<EntryLook> shownLook_;          // as last drawn
  bool refreshPending_ = false;
};
