// The base family of everything a plotter window draws: an enable flag, the
// drawing attributes the legend shows, and the object's place in a plot.
#pragma once

#include <atomic>
#include <vector>
#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/string.h>

#include "plot/plot2d/PlotViewport.h"

class wxCommandEvent;
class wxDC;
class wxMenu;
class PlotterWindow;

// What GetBounds returns: the extent of an object's data in world units.
struct plot_bounds_t {
  double top = 0;     // largest y
  double left = 0;    // smallest x
  double bottom = 0;  // smallest y
  double right = 0;   // largest x
};

class PlottableObject;

// A window that keeps plain pointers to plot objects (the plotter window,
// the legend). Objects and holders tell each other when they go away, so
// neither keeps a dangling pointer whatever order they are destroyed in.
class PlotObjectHolder {
 public:
  virtual void ForgetPlottable(PlottableObject* object) = 0;

 protected:
  ~PlotObjectHolder() = default;
};

class EnablableObject {
 public:
  EnablableObject() = default;

 protected:
  // Enable/Disable may come from the device thread (the overlays) while the
  // GUI thread draws, hence atomic.
  std::atomic<bool> enabled_{true};
};

// Not a wxObject: the windows among plot objects already are one, and a
// second wxObject base would make every use of it ambiguous.
class LegendableObject : public EnablableObject {
 public:
  LegendableObject(const wxColour& colour, bool drawsWithPen, const wxPen& pen, bool fillsWithBrush,
                   const wxBrush& brush);
  virtual ~LegendableObject();
  LegendableObject(const LegendableObject&) = delete;
  LegendableObject& operator=(const LegendableObject&) = delete;

  virtual bool IsEnabled() const { return enabled_.load(); }
  virtual void SetEnabled(bool enabled) { enabled_.store(enabled); }
  // Set the flag directly: no repaint is asked for. Safe from any thread.
  virtual void Enable() { enabled_.store(true); }
  virtual void Disable() { enabled_.store(false); }
  // Commands of the object's own context menu; nothing here.
  virtual void OnMenuCommand(wxCommandEvent& event);

  void SetPen(const wxPen& pen) { pen_ = pen; }
  void SetBrush(const wxBrush& brush) { brush_ = brush; }
  void SetColour(const wxColour& colour) { colour_ = colour; }
  void SetFont(const wxFont& font) { font_ = font; }
  void SetName(const wxString& name) { name_ = name; }
  wxPen GetPen() const { return pen_; }
  wxBrush GetBrush() const { return brush_; }
  wxColour GetColour() const { return colour_; }
  wxFont GetFont() const { return font_; }
  wxString GetName() const { return name_; }

  bool DrawsWithPen() const { return drawsWithPen_; }
  bool FillsWithBrush() const { return fillsWithBrush_; }
  bool UsesColour() const { return usesColour_; }
  // The object's own menu (owned; null when it has none).
  wxMenu* GetContextMenu() const { return contextMenu_; }

 protected:
  void SetContextMenu(wxMenu* menu);

  bool drawsWithPen_;
  bool fillsWithBrush_;
  bool usesColour_ = false;
  wxPen pen_;
  wxBrush brush_;
  wxColour colour_;
  wxFont font_;
  wxString name_;
  wxMenu* contextMenu_ = nullptr;
};

class PlottableObject : public LegendableObject {
 public:
  PlottableObject();
  ~PlottableObject() override;

  // Repaints the owner window when the flag changes (GUI thread only).
  void SetEnabled(bool enabled) override;
  virtual void Draw(wxDC& dc, plot_viewport_t& view) = 0;
  virtual plot_bounds_t GetBounds();

  bool TakesPartInAutoscale() const { return autoscale_; }
  void SetAutoscale(bool autoscale) { autoscale_ = autoscale; }
  PlotterWindow* GetOwnerWindow() const { return owner_; }
  void SetOwnerWindow(PlotterWindow* owner) { owner_ = owner; }
  const plot_viewport_t& GetLastViewport() const { return lastViewport_; }
  void SetLastViewport(const plot_viewport_t& view) { lastViewport_ = view; }
  bool IsRedrawNeeded() const { return redrawNeeded_.load(); }
  void SetRedrawNeeded(bool needed) { redrawNeeded_.store(needed); }

  // Bookkeeping of the holders that list this object (GUI thread).
  void AttachHolder(PlotObjectHolder* holder);
  void DetachHolder(PlotObjectHolder* holder);

 protected:
  bool autoscale_ = false;
  plot_bounds_t bounds_;
  plot_viewport_t lastViewport_;
  std::atomic<bool> redrawNeeded_{true};
  PlotterWindow* owner_ = nullptr;

 private:
  std::vector<PlotObjectHolder*> holders_;
};
