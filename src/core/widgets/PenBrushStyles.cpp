/*
 * Holds the fixed tables behind the pen and brush settings lists and the two lookups between a
 * list position and a toolkit constant. Each accessor wraps one table in a StyleList, so callers
 * turn a combo box selection into a constant with ValueAt and turn a pen's or brush's constant
 * back into a selection with PositionOf.
 */
#include "core/widgets/PenBrushStyles.h"

#include <wx/brush.h>
#include <wx/pen.h>

namespace jex::widgets {
namespace {

constexpr StyleName kPenStyles[] = {
    {"Solid", wxPENSTYLE_SOLID},
    {"Dot", wxPENSTYLE_DOT},
    {"Long Dash", wxPENSTYLE_LONG_DASH},
    {"Short Dash", wxPENSTYLE_SHORT_DASH},
    {"Dot Dash", wxPENSTYLE_DOT_DASH},
    {"Backward Diagonal Hatch", wxPENSTYLE_BDIAGONAL_HATCH},
    {"Cross Diagonal Hatch", wxPENSTYLE_CROSSDIAG_HATCH},
    {"Forward Diagonal Hatch", wxPENSTYLE_FDIAGONAL_HATCH},
    {"Cross Hatch", wxPENSTYLE_CROSS_HATCH},
    {"Horizontal Hatch", wxPENSTYLE_HORIZONTAL_HATCH},
    {"Vertical Hatch", wxPENSTYLE_VERTICAL_HATCH},
};

constexpr StyleName kBrushStyles[] = {
    {"Solid", wxBRUSHSTYLE_SOLID},
    {"Backword Diagonal Hatch", wxBRUSHSTYLE_BDIAGONAL_HATCH},
    {"Cross Diagonal Hatch", wxBRUSHSTYLE_CROSSDIAG_HATCH},
    {"Forward Diagonal Hatch", wxBRUSHSTYLE_FDIAGONAL_HATCH},
    {"Cross Hatch", wxBRUSHSTYLE_CROSS_HATCH},
    {"Horizontal Hatch", wxBRUSHSTYLE_HORIZONTAL_HATCH},
    {"Vertical Hatch", wxBRUSHSTYLE_VERTICAL_HATCH},
};

constexpr StyleName kCaps[] = {
    {"Round", wxCAP_ROUND},
    {"Projecting", wxCAP_PROJECTING},
    {"Butt", wxCAP_BUTT},
};

constexpr StyleName kJoins[] = {
    {"Bevel", wxJOIN_BEVEL},
    {"Round", wxJOIN_ROUND},
    {"Miter", wxJOIN_MITER},
};

// N is deduced from the array, so a row added to a table is counted without any other edit.
template <std::size_t N>
constexpr StyleList ListOf(const StyleName (&entries)[N]) {
  return StyleList{entries, N};
}

}  // namespace

int StyleList::PositionOf(int value) const {
  // A linear search that returns the first match; for PenCaps, wxCAP_BUTT gives 2.
  for (std::size_t i = 0; i < count; ++i)
    if (entries[i].value == value) return static_cast<int>(i);
  return -1;
}

int StyleList::ValueAt(int position, int fallback) const {
  // Position -1, as from a combo box with no selection, and any position at or past count give the
  // fallback; PenCaps().ValueAt(3, f) returns f because its count is 3.
  if (position < 0 || static_cast<std::size_t>(position) >= count) return fallback;
  return entries[position].value;
}

const StyleList& PenStyles() {
  // Constant-initialized from a constant table, so the returned reference is usable even from
  // other static initializers and stays valid for the whole program.
  static constexpr StyleList list = ListOf(kPenStyles);
  return list;
}

const StyleList& BrushStyles() {
  static constexpr StyleList list = ListOf(kBrushStyles);
  return list;
}

const StyleList& PenCaps() {
  static constexpr StyleList list = ListOf(kCaps);
  return list;
}

const StyleList& PenJoins() {
  static constexpr StyleList list = ListOf(kJoins);
  return list;
}

}  // namespace jex::widgets
