// What screenshot tests assert about their pictures, and about text that
// must fit the control that shows it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <wx/colour.h>
#include <wx/gdicmn.h>

class wxWindow;

namespace jex::test {

// The PNG at `path` has the window's size and is not blank: besides its
// most common colour, at least one pixel in two hundred shows another.
::testing::AssertionResult IsPictureOf(const std::string& path, const wxWindow* window);

// Some pixel within `area` (window coordinates) is within `tolerance` of
// `colour` in each of red, green and blue.
::testing::AssertionResult ShowsColourIn(const std::string& path, const wxRect& area, const wxColour& colour,
                                         int tolerance = 48);

// Every shown text field under `root` (itself included) is at least as wide
// as the toolkit needs for the text it holds.
::testing::AssertionResult TextFieldsFit(wxWindow* root);

// Every shown child under `root` lies within its parent's client area (the
// whole scrollable area where the parent scrolls): nothing is cut off at the
// bottom or the right. Top-level windows under it are not followed.
::testing::AssertionResult ChildrenFit(wxWindow* root);

}  // namespace jex::test
