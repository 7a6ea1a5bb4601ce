// The names the pen and brush settings offer, in list order, with the toolkit
// constant each stands for.
#pragma once

#include <cstddef>

namespace jex::widgets {

struct StyleName {
  const char* name;
  int value;
};

struct StyleList {
  const StyleName* entries;
  std::size_t count;

  // The list position of a toolkit constant; -1 when the list lacks it.
  int PositionOf(int value) const;
  // The toolkit constant at a position; `fallback` outside the list.
  int ValueAt(int position, int fallback) const;
};

// 11 pen styles ("Solid" ... "Vertical Hatch").
const StyleList& PenStyles();
// 7 brush styles; the second is spelt "Backword Diagonal Hatch".
const StyleList& BrushStyles();
// "Round", "Projecting", "Butt".
const StyleList& PenCaps();
// "Bevel", "Round", "Miter".
const StyleList& PenJoins();

}  // namespace jex::widgets
