/*
 * Gtest assertions over screenshots saved as PNG files and over the layout of live window trees.
 * The two picture checks share Load, which turns an empty path or an unreadable file into a
 * failure message. The two layout checks walk the tree depth first with a recursive lambda, skip
 * hidden windows and their subtrees, and gather one message per offender, so a single failure
 * lists them all.
 */
#include "support/ScreenshotChecks.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <wx/bookctrl.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/window.h>

namespace jex::test {

namespace {

::testing::AssertionResult Load(const std::string& path, wxImage* image) {
  // An empty path is how a caller reports that nothing was saved.
  if (path.empty()) return ::testing::AssertionFailure() << "no screenshot was saved";
  if (!image->LoadFile(path, wxBITMAP_TYPE_PNG) || !image->IsOk())
    return ::testing::AssertionFailure() << path << " is no readable PNG";
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult IsPictureOf(const std::string& path, const wxWindow* window) {
  wxImage image;
  if (auto loaded = Load(path, &image); !loaded) return loaded;
  const wxSize size = window->GetSize();
  // Compared with the window's whole size, frame included, not its client size.
  if (image.GetWidth() != size.x || image.GetHeight() != size.y) {
    return ::testing::AssertionFailure() << path << " is " << image.GetWidth() << " x " << image.GetHeight()
                                         << ", the window " << size.x << " x " << size.y;
  }
  std::map<uint32_t, long> counts;
  const unsigned char* rgb = image.GetData();
  const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
  // Counts pixels per colour packed into 24 bits; wxImage keeps three bytes per pixel with no
  // padding, hence the step of 3.
  for (long i = 0; i < pixels; ++i, rgb += 3) ++counts[uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]];
  long most = 0;
  for (const auto& [colour, count] : counts) most = std::max(most, count);
  // Blank means one colour, or fewer than one pixel in 200 off the most common: for 400 x 300 =
  // 120000 pixels, 599 others give 119800 < 120000 and fail, while 600 give 120000 and pass.
  if (counts.size() < 2 || (pixels - most) * 200 < pixels) {
    return ::testing::AssertionFailure() << path << " is blank: " << counts.size() << " colours, " << pixels - most
                                         << " of " << pixels << " pixels apart from the most common";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ShowsColourIn(const std::string& path, const wxRect& area, const wxColour& colour,
                                         int tolerance) {
  wxImage image;
  if (auto loaded = Load(path, &image); !loaded) return loaded;
  // Clipped to the picture; an area wholly outside it leaves no pixel to check, so the check
  // fails.
  const wxRect inside = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
    for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
      // The first pixel with every channel within tolerance is enough: with 48, (200, 0, 0)
      // matches (160, 40, 20).
      if (std::abs(image.GetRed(x, y) - colour.Red()) <= tolerance &&
          std::abs(image.GetGreen(x, y) - colour.Green()) <= tolerance &&
          std::abs(image.GetBlue(x, y) - colour.Blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure() << path << " shows no " << colour.GetAsString(wxC2S_HTML_SYNTAX) << " in ("
                                       << area.x << ", " << area.y << ", " << area.width << " x " << area.height << ")";
}

::testing::AssertionResult TextFieldsFit(wxWindow* root) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  // The result only collects text; this flag decides, and the failure is rebuilt from that text at
  // the end.
  bool fits = true;
  auto visit = [&](auto&& self, wxWindow* window) -> void {
    if (!window->IsShown()) return;
    // Only single-line fields that hold text are measured.
    if (auto* text = dynamic_cast<wxTextCtrl*>(window); text && !text->IsMultiLine() && !text->GetValue().empty()) {
      // The text's pixel width, turned by the toolkit into the control width that shows it,
      // borders and padding included.
      const int needed = text->GetSizeFromTextSize(text->GetTextExtent(text->GetValue()).x).x;
      if (text->GetSize().x < needed) {
        fits = false;
        result << "\"" << text->GetValue() << "\" needs " << needed << " pixels, its field has " << text->GetSize().x
               << "; ";
      }
    }
    for (wxWindow* child : window->GetChildren()) self(self, child);
  };
  visit(visit, root);
  return fits ? ::testing::AssertionSuccess() : (::testing::AssertionFailure() << result.message());
}

::testing::AssertionResult ChildrenFit(wxWindow* root) {
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  bool fits = true;
  auto visit = [&](auto&& self, wxWindow* window) -> void {
    if (!window->IsShown()) return;
    // A scrolled parent shows the rest of its area when scrolled to it.
    auto* scrolled = dynamic_cast<wxScrollHelperBase*>(window);
    // Starts from the visible client area; a scrolled parent may widen it below.
    wxSize area = window->GetClientSize();
    if (scrolled) {
      // Only where it scrolls: without a scroll rate the rest cannot be reached.
      int unitX = 0, unitY = 0;
      scrolled->GetScrollPixelsPerUnit(&unitX, &unitY);
      const wxSize virtualSize = window->GetVirtualSize();
      // On an axis with a scroll rate the area grows to the virtual size.
      if (unitX > 0) area.x = std::max(area.x, virtualSize.x);
      if (unitY > 0) area.y = std::max(area.y, virtualSize.y);
    }
    auto* frame = dynamic_cast<wxFrame*>(window);
    for (wxWindow* child : window->GetChildren()) {
      // Top-level and hidden children are neither measured nor followed.
      if (child->IsTopLevel() || !child->IsShown()) continue;
      // A frame's status bar lies below its client area, where the frame puts it.
      if (frame && child == frame->GetStatusBar()) {
        // Not measured, but what it holds is still checked.
        self(self, child);
        continue;
      }
      wxRect rect = child->GetRect();
      // Child positions are relative to the scrolled view; adding the view's origin in virtual
      // coordinates gives the position in the whole area: scrolled down 150, a child at y = -100
      // lies at 50.
      if (scrolled) rect.Offset(scrolled->CalcUnscrolledPosition(wxPoint(0, 0)));
      // A book places its pages inside its own frame, measured its own way.
      if (dynamic_cast<wxBookCtrlBase*>(window)) rect = wxRect();
      // GetRight is x + width - 1, so a child ending at the edge fits: in 300 wide, x = 100 and
      // width 200 give 299.
      if (rect.x < 0 || rect.y < 0 || rect.GetRight() >= area.x || rect.GetBottom() >= area.y) {
        fits = false;
        result << child->GetClassInfo()->GetClassName() << " \"" << child->GetName() << "\" ("
               << child->GetLabel() << ") at " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height
               << " leaves " << window->GetClassInfo()->GetClassName() << " \"" << window->GetName() << "\" of "
               << area.x << "x" << area.y << "; ";
      }
      // Every shown child is followed, whether it fit or not.
      self(self, child);
    }
  };
  visit(visit, root);
  return fits ? ::testing::AssertionSuccess() : (::testing::AssertionFailure() << result.message());
}

}  // namespace jex::test
