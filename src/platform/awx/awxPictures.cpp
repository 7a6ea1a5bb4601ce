/*
 * Draws the awx widgets' built-in pictures with wxGraphicsContext onto transparent wxImages and
 * turns the images into bitmaps. It also picks the colour the widgets clear their area with. Each
 * picture is drawn inside a block, so the graphics context is destroyed, and its drawing flushed
 * into the image, before the image is converted. If no context can be made, the picture stays
 * fully transparent.
 */
#include "platform/awx/awxPictures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

namespace {

// A fully transparent image to draw on with anti-aliasing.
wxImage TransparentImage(int width, int height) {
  wxImage image(width, height);
  image.InitAlpha();
  // InitAlpha leaves the pixels opaque; zeroing the alpha makes every undrawn pixel clear.
  std::fill_n(image.GetAlpha(), width * height, 0);
  return image;
}

// A percent below 100 darkens the colour, above 100 lightens it, and 100 leaves it unchanged.
wxColour Shade(const wxColour& colour, int percent) { return colour.ChangeLightness(percent); }

}  // namespace

wxBitmap awxToggleSwitchPicture(awxToggleLook look) {
  const int w = 24, h = 32;
  wxImage image = TransparentImage(w, h);
  {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    // No context: the transparent image is returned as it is.
    if (!gc) return wxBitmap(image);
    const bool disabled = look == awxTOGGLE_DISABLED;
    const wxColour plate = disabled ? wxColour(205, 205, 205) : wxColour(150, 152, 158);
    const wxColour edge = disabled ? wxColour(170, 170, 170) : wxColour(70, 72, 78);
    const wxColour metal = disabled ? wxColour(225, 225, 225) : wxColour(232, 234, 240);
    const wxColour lamp = look == awxTOGGLE_ON ? wxColour(40, 200, 60)
                          : disabled           ? wxColour(190, 190, 190)
                                               : wxColour(30, 80, 35);

    // Mounting plate with a lamp at the top.
    gc->SetPen(wxPen(edge, 1));
    gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, w, 0, Shade(plate, 115), plate));
    // The half-pixel offsets put the 1-pixel pen on pixel centres, so the outline stays sharp.
    gc->DrawRoundedRectangle(2.5, 0.5, w - 5, h - 1, 4);
    gc->SetBrush(wxBrush(lamp));
    gc->DrawEllipse(w / 2.0 - 2.5, 2.5, 5, 5);

    // The nut the lever turns in, then the lever: up (on) or down (off).
    const double cx = w / 2.0, cy = 19.0;
    gc->SetPen(wxPen(edge, 1));
    gc->SetBrush(gc->CreateRadialGradientBrush(cx - 1, cy - 1, cx, cy, 5, metal, Shade(metal, 60)));
    gc->DrawEllipse(cx - 4.5, cy - 4.5, 9, 9);
    const bool up = look == awxTOGGLE_ON;
    // The lever tip sits at y 10 when on (above the nut at 19) and at y 28 when off (below it).
    const double tipY = up ? 10.0 : h - 4.0;
    gc->SetBrush(gc->CreateLinearGradientBrush(cx - 2, 0, cx + 2, 0, metal, Shade(metal, 65)));
    // The shaft spans from the nut centre to the tip in either direction; for example, on gives y
    // 10 with height 9, and off gives y 19 with height 9.
    gc->DrawRectangle(cx - 2, std::min(cy, tipY), 4, std::abs(cy - tipY));
    gc->DrawEllipse(cx - 3.5, tipY - 2.5, 7, 5);
  }
  return wxBitmap(image);
}

wxBitmap awxLampPicture(const wxColour& colour, bool lit, int size) {
  // A size of at least 4 keeps the lamp diameter d at 2 or more.
  if (size < 4) size = 4;
  wxImage image = TransparentImage(size, size);
  {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (!gc) return wxBitmap(image);
    const double d = size - 2.0;
    const wxColour centre = lit ? Shade(colour, 170) : Shade(colour, 55);
    const wxColour rim = lit ? colour : Shade(colour, 30);
    gc->SetPen(wxPen(wxColour(60, 60, 60), 1));
    // The gradient's focus sits up and to the left of the centre; for example, size 16 gives d 14,
    // focus (6.6, 5.9), centre (8, 8) and radius 7.
    gc->SetBrush(gc->CreateRadialGradientBrush(1 + d * 0.4, 1 + d * 0.35, 1 + d / 2, 1 + d / 2, d / 2, centre, rim));
    gc->DrawEllipse(1, 1, d, d);
    // A small highlight, as on a glass dome.
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(255, 255, 255, lit ? 170 : 70)));
    gc->DrawEllipse(1 + d * 0.25, 1 + d * 0.18, d * 0.3, d * 0.22);
  }
  return wxBitmap(image);
}

wxColour awxBackgroundOf(const wxWindow* window) {
  // UseBgCol is true only when a colour was set on this window itself.
  if (window->UseBgCol() || !window->GetParent()) return window->GetBackgroundColour();
  return window->GetParent()->GetBackgroundColour();
}
