#include "plot/pgl/pglColumnExtremes.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

namespace {

// The renderer rounds window coordinates in single precision: a point this
// close to a column's edge may land on either side.
constexpr double kEdgeMargin = 1.0 / 64;

}  // namespace

pglColumnMapping pglCurrentColumnMapping() {
  pglColumnMapping mapping;
  GLdouble p[16], m[16];
  GLint viewport[4];
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Column-major 4 x 4: c = p * m.
  GLdouble c[16];
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += p[k * 4 + row] * m[col * 4 + k];
      c[col * 4 + row] = sum;
    }
  // Window x may depend on x alone, and nothing may be projective.
  if (c[4] != 0 || c[8] != 0 || c[3] != 0 || c[7] != 0 || c[11] != 0 || c[15] != 1 || viewport[2] <= 0)
    return mapping;
  if (c[1] != 0 || viewport[3] <= 0) return mapping;
  const double half = viewport[2] / 2.0, halfHeight = viewport[3] / 2.0;
  mapping.scale = c[0] * half;
  mapping.offset = viewport[0] + (c[12] + 1) * half;
  mapping.yScale = c[5] * halfHeight;
  mapping.yOffset = viewport[1] + (c[13] + 1) * halfHeight;
  mapping.usable = std::isfinite(mapping.scale) && std::isfinite(mapping.offset) && mapping.scale != 0 &&
                   std::isfinite(mapping.yScale) && std::isfinite(mapping.yOffset);
  return mapping;
}

void pglColumnExtremes::Add(uint32_t index, double x, double y) {
  const double px = mapping_.scale * x + mapping_.offset;
  const double py = mapping_.yScale * y + mapping_.yOffset;
  const double column = std::floor(px);
  const double within = px - column;
  const bool sure = std::isfinite(px) && std::isfinite(py) && within > kEdgeMargin && within < 1 - kEdgeMargin;
  if (open_ && sure && column == column_) {
    rows_.push_back(py);
    return;
  }
  Flush();
  if (!sure) {
    kept_->push_back(index);
    return;
  }
  open_ = true;
  column_ = column;
  first_ = index;
  rows_.assign(1, py);
}

void pglColumnExtremes::Flush() {
  if (!open_) return;
  open_ = false;
  const size_t n = rows_.size();
  const auto [lowest, highest] = std::minmax_element(rows_.begin(), rows_.end());
  // The rows of the lowest and highest point, widened by the margin of doubt.
  const double lowRowEnd = std::floor(*lowest) + 1 + kEdgeMargin;
  const double highRowStart = std::floor(*highest) - kEdgeMargin;
  keep_.assign(n, false);
  keep_[0] = keep_[n - 1] = true;
  keep_[static_cast<size_t>(lowest - rows_.begin())] = keep_[static_cast<size_t>(highest - rows_.begin())] = true;
  for (size_t i = 0; i < n; ++i)
    if (rows_[i] < lowRowEnd || rows_[i] > highRowStart) {
      keep_[i] = true;
      if (i > 0) keep_[i - 1] = true;
      if (i + 1 < n) keep_[i + 1] = true;
    }
  for (size_t i = 0; i < n; ++i)
    if (keep_[i]) kept_->push_back(first_ + static_cast<uint32_t>(i));
}
