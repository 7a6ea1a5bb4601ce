/*
 * A legend window that draws one row per plot entry into an off-screen bitmap and repaints by
 * copying that bitmap. Any change sets redrawNeeded_, and the next paint rebuilds the bitmap
 * first. Mouse input is turned into scrolled coordinates and matched to rows by RowAt. A left
 * click that starts and ends on the same swatch switches that entry on or off. A right click on a
 * swatch makes that entry the context item, and RunMenuCommand then applies the chosen command to
 * it. Draw runs when the plot is drawn: it compares each entry's current look with the look last
 * drawn, and queues a redraw only when they differ.
 */
#include "plot/plot2d/PlotLegend.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/menu.h>

#include "core/widgets/PenBrushDialog.h"
#include "platform/modal/ModalSeam.h"
#include "plot/plot2d/PlotterWindow.h"

namespace {
const wxColour kDisabledGrey(100, 100, 100);
}

PlotLegend::PlotLegend(wxWindow* parent, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxSUNKEN_BORDER,
                       name) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Scroll bars only once the entries outgrow the window.
  SetScrollRate(kRowHeight, kRowHeight);
  SetMinSize(wxSize(22, 22));
  auto* menu = new wxMenu;
  menu->Append(ID_DISABLE, "Disable", "No longer view this item in the plot");
  menu->Append(ID_DISABLE_OTHERS, "Disable Others", "No longer view all others in the plot");
  menu->Append(ID_SHOW_ALL, "Show ALL", "Show all items in the plot");
  menu->Append(ID_EDIT_STYLE, "Edit Style", "Change the color, width, or other parameter of this item on the plot.");
  SetPopupMenu(menu);
  // Forces the first paint to build the bitmap.
  redrawNeeded_ = true;

  // Together with wxBG_STYLE_PAINT, this empty erase handler leaves all background filling to
  // OnPaint, which clears the buffered DC before copying the bitmap.
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_SIZE, &PlotLegend::OnSize, this);
  Bind(wxEVT_PAINT, &PlotLegend::OnPaint, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
    Bind(type, &PlotLegend::OnMouse, this);
  Bind(wxEVT_MENU, &PlotLegend::RunMenuCommand, this);
}

PlotLegend::~PlotLegend() {
  // The "Options" sub-menu belongs to its entry: take it out before the
  // pop-up menu (and with it every attached sub-menu) is deleted.
  RemoveOptionsItem();
  imageDC_.SelectObject(wxNullBitmap);
  // Items call ForgetPlottable on each holder they still know when they are destroyed, so the
  // legend must leave every item's holder list before it goes.
  for (PlottableObject* item : items_) item->DetachHolder(this);
  // The style dialog is created in RunMenuCommand on first use and belongs to the legend.
  delete styleDialog_;
}

void PlotLegend::AddItem(PlottableObject* object) {
  // Null and duplicate entries are ignored, so each object has one row.
  if (!object || items_.Contains(object)) return;
  items_.Add(object);
  // Registering as holder makes a destroyed item remove itself here through ForgetPlottable.
  object->AttachHolder(this);
  redrawNeeded_ = true;
  UpdateVirtualSize();
  Refresh();
}

void PlotLegend::RemoveItem(PlottableObject* object) {
  if (!object) return;
  // The "Options" sub-menu and any later menu command refer to the context item, so both are
  // dropped with it; RunMenuCommand then returns early.
  if (object == contextItem_) {
    RemoveOptionsItem();
    contextItem_ = nullptr;
  }
  items_.Remove(object);
  object->DetachHolder(this);
  redrawNeeded_ = true;
  UpdateVirtualSize();
  Refresh();
}

void PlotLegend::ForgetPlottable(PlottableObject* object) { RemoveItem(object); }

std::vector<PlotLegend::EntryLook> PlotLegend::LookOfEntries() const {
  std::vector<EntryLook> look;
  for (const PlottableObject* item : items_)
    look.push_back({item->GetName(), item->GetColour(), item->GetPen(), item->GetBrush(), item->IsEnabled()});
  return look;
}

void PlotLegend::Draw(wxDC&, plot_viewport_t&) {
  // The plot is being drawn: an entry whose look changed since the legend
  // was drawn (set by the program, not through the legend) is drawn anew
  // after that; an unchanged legend is left alone.
  if (refreshPending_ || LookOfEntries() == shownLook_) return;
  // Set before queuing, so further plot draws before the deferred call runs queue nothing more.
  refreshPending_ = true;
  CallAfter([this] {
    refreshPending_ = false;
    redrawNeeded_ = true;
    Refresh(false);
  });
}

void PlotLegend::RemoveOptionsItem() {
  if (!optionsItem_) return;
  // Remove takes the item out of the menu without deleting it.
  if (wxMenu* menu = GetPopupMenu()) menu->Remove(optionsItem_);
  // The sub-menu is the entry's own context menu, deleted by the entry; detaching it keeps
  // deleting the item from deleting that menu too.
  optionsItem_->SetSubMenu(nullptr);
  delete optionsItem_;
  optionsItem_ = nullptr;
}

void PlotLegend::RepaintOwner() {
  if (owner_) owner_->Refresh(true);
}

void PlotLegend::OnSize(wxSizeEvent& event) {
  imageWidth_ = GetClientSize().x;
  redrawNeeded_ = true;
  UpdateVirtualSize();
  Refresh();
  event.Skip();
}

void PlotLegend::UpdateVirtualSize() {
  // The width is kept at least 1, so an unsized window still has a valid virtual size;
  // SetVirtualSize is called only on a change.
  const wxSize size(std::max(imageWidth_, 1), ImageHeight());
  if (GetVirtualSize() != size) SetVirtualSize(size);
}

void PlotLegend::RenderImage() {
  const int height = ImageHeight();
  const int width = std::max(imageWidth_, 1);
  // The bitmap is reallocated only when its size changes, and it is deselected from the DC before
  // being replaced.
  if (!image_.IsOk() || image_.GetWidth() != width || image_.GetHeight() != height) {
    imageDC_.SelectObject(wxNullBitmap);
    image_ = wxBitmap(width, height);
    imageDC_.SelectObject(image_);
    imageHeight_ = height;
  }
  // Snapshot taken as drawn, so Draw can tell when an entry's look was changed by other code.
  shownLook_ = LookOfEntries();
  imageDC_.SetBackground(wxBrush(GetBackgroundColour()));
  imageDC_.Clear();
  imageDC_.SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  // Rows start 3 px down and step by kRowHeight; the third entry's swatch spans y 29 to 39, and
  // RowAt(29..41) = 26..38 / 13 = 2 finds it again.
  int y = 3;
  for (PlottableObject* item : items_) {
    wxColour c = item->GetColour();
    wxPen p = item->GetPen();
    wxBrush b = item->GetBrush();
    wxPen pen = *wxBLACK_PEN;
    wxBrush brush = *wxTRANSPARENT_BRUSH;
    wxColour text = *wxBLACK;
    // Later settings win: an entry's colour sets all three; its pen then replaces the pen and text
    // colour; its brush then replaces the brush and text colour. An invalid pen or brush gives
    // wxNullColour text, which falls back to black below.
    if (item->UsesColour()) {
      brush = wxBrush(c);
      pen = wxPen(c, 1);
      text = c;
    }
    if (item->DrawsWithPen()) {
      pen = p;
      text = p.IsOk() ? p.GetColour() : wxNullColour;
    }
    if (item->FillsWithBrush()) {
      brush = b;
      text = b.IsOk() ? b.GetColour() : wxNullColour;
      // A brush-only entry gets its outline from the brush colour.
      if (!item->DrawsWithPen() && !item->UsesColour()) pen = wxPen(b.IsOk() ? b.GetColour() : *wxBLACK, 1);
    } else if (!item->UsesColour()) {
      brush = wxBrush(p.IsOk() ? p.GetColour() : *wxBLACK);
    }
    bool disabled = !item->IsEnabled();
    // Disabled entries are drawn all grey, whatever their own style.
    if (disabled) {
      pen = wxPen(kDisabledGrey, 1);
      brush = wxBrush(kDisabledGrey);
      text = kDisabledGrey;
    }
    // Invalid pens, brushes and colours fall back to a black pen, a transparent brush and black
    // text.
    imageDC_.SetPen(pen.IsOk() ? pen : *wxBLACK_PEN);
    imageDC_.SetBrush(brush.IsOk() ? brush : *wxTRANSPARENT_BRUSH);
    imageDC_.SetTextForeground(text.IsOk() ? text : *wxBLACK);
    imageDC_.DrawRectangle(3, y, 10, 10);
    // The text is raised 3 px to line up with the 10 px swatch.
    imageDC_.DrawText(item->GetName(), 20, y - 3);
    if (disabled) {
      imageDC_.SetPen(*wxBLACK_PEN);
      imageDC_.SetBrush(*wxBLACK_BRUSH);
      // A black cross over the swatch marks the entry as disabled.
      imageDC_.DrawLine(3, y, 13, y + 10);
      imageDC_.DrawLine(3, y + 9, 13, y - 1);
    }
    y += kRowHeight;
  }
  redrawNeeded_ = false;
}

void PlotLegend::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // DoPrepareDC shifts the origin by the scroll position, so copying the bitmap at 0,0 shows the
  // scrolled part of the full list.
  DoPrepareDC(dc);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  // The bitmap is rebuilt before copying whenever a change is pending or no bitmap exists yet.
  if (redrawNeeded_ || !image_.IsOk()) RenderImage();
  if (image_.IsOk()) dc.Blit(0, 0, image_.GetWidth(), imageHeight_, &imageDC_, 0, 0);
}

void PlotLegend::OnMouse(wxMouseEvent& event) {
  // Unscrolled coordinates, so rows match the bitmap whatever the scroll position.
  wxPoint at = CalcUnscrolledPosition(event.GetPosition());
  mouse_ = at;
  const int row = RowAt(at.y);
  const bool onSwatch = at.x >= kSwatchLeft && at.x <= kSwatchRight;
  const bool onItem = row >= 0 && row < static_cast<int>(items_.size());

  if (event.LeftDown()) {
    press_ = at;
  } else if (event.LeftUp()) {
    // Both press and release must be on the same row's swatch (x 4 to 12); dragging off the swatch
    // cancels the toggle.
    const int pressRow = RowAt(press_.y);
    if (onSwatch && press_.x >= kSwatchLeft && press_.x <= kSwatchRight && pressRow >= 0 &&
        pressRow < static_cast<int>(items_.size()) && row == pressRow) {
      PlottableObject* item = items_[pressRow];
      item->SetEnabled(!item->IsEnabled());
      redrawNeeded_ = true;
      // Visibility changed, so the plot itself is redrawn as well as the legend.
      RepaintOwner();
      Refresh();
    }
  } else if (event.RightDown() && onSwatch && onItem) {
    contextItem_ = items_[row];
    wxMenu* menu = GetPopupMenu();
    // The first item's label follows the entry's current state; its command toggles either way.
    menu->SetLabel(ID_DISABLE, contextItem_->IsEnabled() ? "Disable" : "Enable");
    RemoveOptionsItem();
    // The sub-menu is rebuilt for each right click, so it always belongs to the current context
    // item.
    if (wxMenu* options = contextItem_->GetContextMenu()) optionsItem_ = menu->AppendSubMenu(options, "Options", "");
    Refresh();
    // The pop-up takes window coordinates, so the raw event position is used, not the unscrolled
    // one.
    PopupMenuAt(this, event.GetPosition());
  }
}

void PlotLegend::RunMenuCommand(wxCommandEvent& event) {
  if (!contextItem_) return;
  switch (event.GetId()) {
    case ID_DISABLE:
      contextItem_->SetEnabled(!contextItem_->IsEnabled());
      RepaintOwner();
      break;
    case ID_DISABLE_OTHERS:
      for (PlottableObject* item : items_) item->SetEnabled(false);
      // All entries are switched off first, then the context item is switched back on, so it stays
      // visible even though it was included in the loop.
      contextItem_->SetEnabled(true);
      RepaintOwner();
      break;
    case ID_SHOW_ALL:
      for (PlottableObject* item : items_) item->SetEnabled(true);
      RepaintOwner();
      break;
    case ID_EDIT_STYLE: {
      // Created once and reused, and so it keeps its own state between uses.
      if (!styleDialog_) styleDialog_ = new wxPenBrushDialog(this);
      styleDialog_->SetBrush(contextItem_->GetBrush());
      styleDialog_->SetPen(contextItem_->GetPen());
      styleDialog_->ShowBrush(contextItem_->FillsWithBrush());
      // For an entry drawn in a single colour, the pen shown in the dialog is seeded from that
      // colour.
      if (contextItem_->UsesColour()) styleDialog_->SetPen(wxPen(contextItem_->GetColour(), 1));
      if (jex::modal::ShowModal(styleDialog_) == wxID_OK) {
        contextItem_->SetBrush(styleDialog_->GetBrush());
        wxPen pen = styleDialog_->GetPen();
        contextItem_->SetPen(pen);
        // The colour is taken from the chosen pen, so a single-colour entry follows the pen's
        // edit.
        contextItem_->SetColour(pen.IsOk() ? pen.GetColour() : wxNullColour);
        RepaintOwner();
      }
      break;
    }
    default:
      // A command of the entry's own "Options" menu.
      contextItem_->OnMenuCommand(event);
      break;
  }
  // Every command, including one from the entry's own menu, redraws the legend.
  redrawNeeded_ = true;
  Refresh();
}
