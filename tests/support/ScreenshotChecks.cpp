#include "support/ScreenshotChecks.h"

#include <cstdlib>
#include <map>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/window.h>

namespace jex::test {

namespace {

::testing::AssertionResult Load(const std::string& path, wxImage* image) {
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
  if (image.GetWidth() != size.x || image.GetHeight() != size.y) {
    return ::testing::AssertionFailure() << path << " is " << image.GetWidth() << " x " << image.GetHeight()
                                         << ", the window " << size.x << " x " << size.y;
  }
  std::map<uint32_t, long> counts;
  const unsigned char* rgb = image.GetData();
  const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
  for (long i = 0; i < pixels; ++i, rgb += 3) ++counts[uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]];
  long most = 0;
  for (const auto& [colour, count] : counts) most = std::max(most, count);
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
  const wxRect inside = area.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
    for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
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
  bool fits = true;
  auto visit = [&](auto&& self, wxWindow* window) -> void {
    if (!window->IsShown()) return;
    if (auto* text = dynamic_cast<wxTextCtrl*>(window); text && !text->IsMultiLine() && !text->GetValue().empty()) {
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

}  // namespace jex::test
