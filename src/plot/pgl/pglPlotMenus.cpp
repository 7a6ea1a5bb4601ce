/*
 * Fills and handles the plot's right-click menus, each owning a range of command ids from its
 * first id. An item's offset from that first id is its meaning. In the mouse-tool menu the offset
 * is the tool's ToolId, which picks the handler from the tool bar and the tool to press. In the
 * auto-scale menu it picks which axes to rescale.
 */
#include "plot/pgl/pglPlotMenus.h"

#include "plot/pgl/pglGLCanvas.h"
#include "plot/pgl/pglMouseToolBar.h"

namespace {

// By tool index, which is also the tool's id on the tool bar; empty: no item.
// clang-format off
const char* const kToolNames[20] = {
    "", "", "Pick", "", "Box", "Zoom In", "Zoom Out", "Zoom Out X", "Zoom Out Y", "Zoom In X",  // 0-9
    "Zoom In Y", "Pan Tool", "", "", "Rotate X Axis", "Rotate Y Axis", "Rotate Z Axis",       // 10-16
    "Slide Z Axis", "Zoom Z Axis", ""};                                                        // 17-19
// clang-format on

const char* const kAutoScaleNames[5] = {"", "AutoScale", "AutoScale X", "AutoScale Y", ""};

}  // namespace

void pwxBlankMenu::OnCommand(wxCommandEvent& event) {
  wxMenu* holder = nullptr;
  // A command from a sub-menu is handed to the sub-menu that holds it; any other command goes on
  // unhandled.
  if (FindItem(event.GetId(), &holder) && holder && holder != this) {
    if (auto* owner = dynamic_cast<pwxMenu*>(holder)) {
      owner->DispatchCommand(event);
      return;
    }
  }
  event.Skip();
}

void pgl_pwxAutoScaleMenu::AppendItems(int firstId) {
  // Offsets 1 to 3 are appended; offset 0 has an empty name and is left out. Example: first id 100
  // gives items 101 to 103 in a range ending at 104.
  for (int i = 0; i < 4; ++i)
    if (*kAutoScaleNames[i]) Append(firstId + i, kAutoScaleNames[i], wxEmptyString, wxITEM_NORMAL);
  SetItemRange(firstId, firstId + kRange);
}

void pgl_pwxAutoScaleMenu::OnCommand(wxCommandEvent& event) {
  if (!canvas_) return;
  pglViewport* view = canvas_->GetViewport();
  switch (event.GetId() - GetFirstId()) {
    case 1: view->AutoScale(); break;
    case 2: view->AutoScaleAxis(0); break;
    case 3: view->AutoScaleAxis(1); break;
    default: return;
  }
  canvas_->PostChangeEvent();
}

void pgl_pwxMouseToolbarMenu::AppendItems(int firstId) {
  if (!handlers_) {
    SetItemRange(firstId, firstId);
    return;
  }
  // Offset 12 is never listed, and each group appears only while the tool bar shows it.
  if (handlers_->ZoomToolsShown())
    for (int index = 0; index <= 11; ++index)
      if (*kToolNames[index]) AppendCheckItem(firstId + index, kToolNames[index]);
  if (handlers_->RotationToolsShown())
    for (int index = 13; index <= 18; ++index)
      if (*kToolNames[index]) AppendCheckItem(firstId + index, kToolNames[index]);
  SetItemRange(firstId, firstId + kRange);
}

void pgl_pwxMouseToolbarMenu::Tick(int toolIndex) {
  for (int id = GetFirstId(); id < GetItemsEnd(); ++id)
    if (wxMenuItem* item = FindChildItem(id)) item->Check(id - GetFirstId() == toolIndex);
}

void pgl_pwxMouseToolbarMenu::OnCommand(wxCommandEvent& event) {
  if (!canvas_ || !toggled_ || !handlers_) return;
  // A command below the first id wraps to a large unsigned value and fails the test below.
  const unsigned index = static_cast<unsigned>(event.GetId() - GetFirstId());
  if (index > 19) return;
  canvas_->SetMouseHandler(handlers_->GetHandler(static_cast<int>(index)));
  toggled_->ToggleTool(static_cast<int>(index) + idOffset_, true);
  Tick(static_cast<int>(index));
}
