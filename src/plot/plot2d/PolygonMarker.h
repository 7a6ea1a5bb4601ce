// Corners of the regular-polygon markers of lines and annotations, relative
// to the marked point: an odd polygon has a corner straight up, an even one a
// flat top edge.
#pragma once

#include <vector>
#include <wx/gdicmn.h>

std::vector<wxPoint> RegularPolygonVertices(int sides, int size);
