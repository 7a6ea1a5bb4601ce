/*
 * Implements the plot's basic types: named colours, GL calls that emit a point, a box's corners, a
 * scale, a translation or a rotation, and box arithmetic. pglTransform combines its translation,
 * scale and three rotations into a single matrix, rebuilt only when it is not valid and then
 * multiplied onto the current GL matrix.
 */
#include "plot/pgl/pglTypes.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <utility>

const pglColor pglColor::Black(0, 0, 0, 1);
const pglColor pglColor::White(1, 1, 1, 1);
const pglColor pglColor::Red(1, 0, 0, 1);
const pglColor pglColor::Blue(0, 0, 1, 1);
const pglColor pglColor::Green(0, 1, 0, 1);
const pglColor pglColor::Magenta(1, 0, 1, 1);
const pglColor pglColor::Cyan(0, 1, 1, 1);
const pglColor pglColor::Yellow(1, 1, 0, 1);
const pglColor pglColor::Grey(0.5f, 0.5f, 0.5f, 1);

void pglColor::Apply() { glColor4f(r, g, b, a); }

void pglPoint::Apply() { glVertex4f(x, y, z, w); }

float& pglPoint::operator[](int axis) {
  switch (axis) {
    case 0: return x;
    case 1: return y;
    case 2: return z;
    // Any index other than 0 to 2, negative ones included, gives w.
    default: return w;
  }
}

// Uses the non-const overload only to read, so both overloads pick the same component.
float pglPoint::operator[](int axis) const { return const_cast<pglPoint&>(*this)[axis]; }

void pglBox::Apply() {
  if (kind < 0 || kind > 2) return;
  const pglPoint& a = min;
  const pglPoint& b = max;
  glVertex4f(a.x, a.y, a.z, a.w);
  glVertex4f(a.x, a.y, b.z, a.w);
  glVertex4f(b.x, a.y, a.z, a.w);
  glVertex4f(b.x, a.y, b.z, b.w);
  glVertex4f(a.x, b.y, a.z, a.w);
  glVertex4f(a.x, b.y, b.z, b.w);
  glVertex4f(b.x, b.y, a.z, b.w);
  glVertex4f(b.x, b.y, b.z, b.w);
}

// Only x, y and z are swapped into order; w is left alone.
void pglBox::Normalize() {
  for (int axis = 0; axis < 3; ++axis)
    if (max[axis] < min[axis]) std::swap(min[axis], max[axis]);
}

// Merges each axis's two ends with this box's own min and max exactly as they stand; neither box
// is normalized first.
void pglBox::Union(const pglBox& other) {
  for (int axis = 0; axis < 3; ++axis) {
    for (float v : {other.min[axis], other.max[axis]}) {
      min[axis] = std::min(min[axis], v);
      max[axis] = std::max(max[axis], v);
    }
  }
}

void pglBox::Extend(const pglPoint& point) {
  // Normalizing first means a box with reversed ends grows from its true extent rather than from
  // swapped ends.
  Normalize();
  for (int axis = 0; axis < 3; ++axis) {
    min[axis] = std::min(min[axis], point[axis]);
    max[axis] = std::max(max[axis], point[axis]);
  }
}

void pglScale::Apply() { glScalef(sx, sy, sz); }

void pglTranslation::Apply() { glTranslatef(x, y, z); }

void pglRotation::Apply() { glRotatef(angle, x, y, z); }

namespace {

using Matrix = std::array<float, 16>;  // column-major: element (row, col) at col * 4 + row

Matrix Identity() {
  Matrix m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

// Sums in double and rounds once per element. In the column-major layout, a times b applies b's
// transform first.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix m{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<double>(a[k * 4 + row]) * b[col * 4 + k];
      m[col * 4 + row] = static_cast<float>(sum);
    }
  return m;
}

// The matrix glRotatef builds: `degrees` about the axis (x, y, z).
Matrix Rotation(float degrees, float x, float y, float z) {
  double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // An axis of zero length gives no rotation instead of dividing by zero.
  if (length == 0) return Identity();
  double ux = x / length, uy = y / length, uz = z / length;
  double radians = degrees * M_PI / 180.0;
  double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
  auto f = [](double v) { return static_cast<float>(v); };
  Matrix m = Identity();
  m[0] = f(ux * ux * t + c);
  m[1] = f(uy * ux * t + uz * s);
  m[2] = f(ux * uz * t - uy * s);
  m[4] = f(ux * uy * t - uz * s);
  m[5] = f(uy * uy * t + c);
  m[6] = f(uy * uz * t + ux * s);
  m[8] = f(ux * uz * t + uy * s);
  m[9] = f(uy * uz * t - ux * s);
  m[10] = f(uz * uz * t + c);
  return m;
}

}  // namespace

pglTransform::pglTransform() : pglType("pglTransform") {}

// The product is T times S times Rz times Ry times Rx, so a vertex is rotated about x first, then
// y, then z, and is then scaled and translated.
void pglTransform::Rebuild() {
  Matrix m = Identity();
  Matrix t = Identity();
  t[12] = translation.x;
  t[13] = translation.y;
  t[14] = translation.z;
  m = Multiply(m, t);
  Matrix s = Identity();
  s[0] = scale.sx;
  s[5] = scale.sy;
  s[10] = scale.sz;
  m = Multiply(m, s);
  m = Multiply(m, Rotation(rotZ.angle, rotZ.x, rotZ.y, rotZ.z));
  m = Multiply(m, Rotation(rotY.angle, rotY.x, rotY.y, rotY.z));
  m = Multiply(m, Rotation(rotX.angle, rotX.x, rotX.y, rotX.z));
  matrix_ = m;
  valid_ = true;
}

void pglTransform::Apply() {
  if (!valid_) Rebuild();
  glMultMatrixf(matrix_.data());
}

void pglTransform::Reset() {
  matrix_ = Matrix{};
  scale = pglScale(1, 1, 1);
  rotX = pglRotation(0, 1, 0, 0);
  rotY = pglRotation(0, 0, 1, 0);
  rotZ = pglRotation(0, 0, 0, 1);
  translation = pglTranslation(0, 0, 0);
  // Rebuild recomputes the matrix from the reset parts and marks it valid, replacing the zeroed
  // matrix before it is ever applied.
  Rebuild();
}
