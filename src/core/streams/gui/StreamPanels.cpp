/*
 * Supplies the two factory functions that StreamPanelFactory points to; each makes a new wx panel
 * under the parent and returns a handle that watches it through a weak reference.
 */
#include "core/streams/gui/StreamPanels.h"

#include <type_traits>

#include <wx/weakref.h>

#include "core/streams/PanelGenerator.h"
#include "core/streams/gui/DataStreamControllerPanel.h"
#include "core/variables/gui/CoreParametersGrid.h"

namespace {

// A panel owned by its parent window, watched through a weak reference that
// turns null when the window is destroyed.
template <typename Panel>
class WeakPanel : public CachedPanel {
 public:
  explicit WeakPanel(Panel* panel) : panel_(panel) {}
  wxWindow* ShowUnder(wxWindow* parent) override {
    Panel* panel = panel_.get();
    if (!panel) return nullptr;
    // Reparenting only when the parent differs leaves a panel already in place untouched; a null
    // parent returns the panel where it is.
    if (parent && panel->GetParent() != parent) panel->Reparent(parent);
    return panel;
  }
  void Detach() override {
    // Only a parameters grid lets go, by being given a null variable set; other panels ignore
    // Detach.
    if constexpr (std::is_same_v<Panel, CoreParametersGrid>) {
      if (Panel* panel = panel_.get()) panel->SetVariables(nullptr);
    }
  }

 private:
  wxWeakRef<Panel> panel_;
};

std::unique_ptr<CachedPanel> MakeParametersGrid(CoreVariableSet* parameters, wxWindow* parent, const char* name) {
  return std::make_unique<WeakPanel<CoreParametersGrid>>(new CoreParametersGrid(parent, parameters, name));
}

std::unique_ptr<CachedPanel> MakeControllerPanel(DataStreamController* controller, wxWindow* parent, const char* name) {
  return std::make_unique<WeakPanel<DataStreamControllerPanel>>(
      new DataStreamControllerPanel(parent, controller, name));
}

}  // namespace

void InstallStreamPanels() {
  StreamPanelFactory factory;
  factory.parametersGrid = &MakeParametersGrid;
  factory.controllerPanel = &MakeControllerPanel;
  // Installing replaces whatever factory was set before.
  SetStreamPanelFactory(factory);
}
