// Things that can build their own settings panel for a parent window: data
// streams, stream controllers and every pod device. The streams library has
// no GUI of its own: the panels are made by factories that the GUI library
// (core/streams/gui) installs, and kept only through weak handles, since a
// panel belongs to its parent window, which may destroy it at any time.
#pragma once

#include <memory>

class wxWindow;
class CoreVariableSet;
class DataStreamController;

class wxAbstractPanelGenerator {
 public:
  virtual ~wxAbstractPanelGenerator() = default;
  // The panel as a child of `parent` (made on the first call, moved to a new
  // parent later); null without a parent. GUI thread only.
  virtual wxWindow* GetPanel(wxWindow* parent, void* unused = nullptr) = 0;
};

// A weak handle on a panel owned by its parent window.
class CachedPanel {
 public:
  virtual ~CachedPanel() = default;
  // The panel moved under `parent` when it has another parent; null once the
  // window has been destroyed.
  virtual wxWindow* ShowUnder(wxWindow* parent) = 0;
  // What the panel shows is about to be destroyed: a live panel lets go of it.
  virtual void Detach() = 0;
};

struct StreamPanelFactory {
  // A parameters grid over the set, with that window name.
  std::unique_ptr<CachedPanel> (*parametersGrid)(CoreVariableSet* parameters, wxWindow* parent,
                                                 const char* windowName) = nullptr;
  // A panel with one page per stream of the controller.
  std::unique_ptr<CachedPanel> (*controllerPanel)(DataStreamController* controller, wxWindow* parent,
                                                  const char* windowName) = nullptr;
};

// Installed by the GUI library when a program links it; without it GetPanel
// gives no panel.
void SetStreamPanelFactory(const StreamPanelFactory& factory);
const StreamPanelFactory& GetStreamPanelFactory();

// Shared GetPanel logic: reuse the live cached panel (moving it to `parent`),
// or make a new one with `create(parent)`.
template <typename Create>
wxWindow* ShowCachedPanel(std::unique_ptr<CachedPanel>& cache, wxWindow* parent, Create create) {
  if (!parent) return nullptr;
  if (cache) {
    if (wxWindow* window = cache->ShowUnder(parent)) return window;
    cache.reset();
  }
  cache = create(parent);
  return cache ? cache->ShowUnder(parent) : nullptr;
}
