/*
 * Builds the controller's notebook once, at construction: streams registered later get no page in
 * this panel.
 */
#include "core/streams/gui/DataStreamControllerPanel.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>

#include "core/streams/DataStreamController.h"

DataStreamControllerPanel::DataStreamControllerPanel(wxWindow* parent, DataStreamController* controller,
                                                     const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name) {
  notebook_ = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS);
  // The notebook fills the panel.
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(notebook_, 1, wxEXPAND);
  SetSizer(sizer);
  // A null controller leaves an empty notebook.
  if (!controller) return;
  for (uint32_t i = 0; i < controller->GetStreamCount(); ++i) {
    DataStream* stream = controller->GetStream(i);
    if (!stream) continue;
    // Each stream's own panel is moved into the notebook as a page; a stream that gives no panel
    // gets no page, and false keeps the current selection.
    if (wxWindow* page = stream->GetPanel(notebook_))
      notebook_->AddPage(page, wxString::FromUTF8(stream->GetName()), false);
  }
}
