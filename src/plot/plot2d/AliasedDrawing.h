// Switches anti-aliasing off on a device context for one drawing scope.
// Cairo's anti-aliased stroke of a dense, noisy poly-line costs ten times as
// much as the plain one, and one-pixel traces and grid lines look as an
// oscilloscope's do either way.
#pragma once

#include <wx/dc.h>
#include <wx/graphics.h>

class AliasedDrawing {
 public:
  explicit AliasedDrawing(wxDC& dc) : gc_(dc.GetGraphicsContext()) {
    if (!gc_) return;
    previous_ = gc_->GetAntialiasMode();
    gc_->SetAntialiasMode(wxANTIALIAS_NONE);
  }
  ~AliasedDrawing() {
    if (gc_) gc_->SetAntialiasMode(previous_);
  }
  AliasedDrawing(const AliasedDrawing&) = delete;
  AliasedDrawing& operator=(const AliasedDrawing&) = delete;

 private:
  wxGraphicsContext* gc_;
  wxAntialiasMode previous_ = wxANTIALIAS_DEFAULT;
};
