// The value types of the OpenGL plot: colours, points, boxes and transforms.
// Each can send itself to OpenGL (Apply) and names its type.
#pragma once

#include <array>

class pglType {
 public:
  explicit pglType(const char* typeName) : typeName_(typeName) {}
  virtual ~pglType() = default;
  pglType(const pglType&) = default;
  pglType& operator=(const pglType&) = default;

  // Sends the value to OpenGL (needs a current context).
  virtual void Apply() = 0;
  const char* GetTypeName() const { return typeName_; }

 private:
  const char* typeName_;
};

class pglColor : public pglType {
 public:
  pglColor() : pglColor(0, 0, 0, 1) {}
  pglColor(float red, float green, float blue, float alpha)
      : pglType("pglColor"), r(red), g(green), b(blue), a(alpha) {}
  void Apply() override;  // glColor4f
  bool operator==(const pglColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

  float r, g, b, a;

  // The shared colours, all opaque.
  static const pglColor Black, White, Red, Blue, Green, Magenta, Cyan, Yellow, Grey;
};

class pglPoint : public pglType {
 public:
  pglPoint() : pglPoint(0, 0, 0, 0) {}
  pglPoint(float px, float py, float pz, float pw) : pglType("pglPoint"), x(px), y(py), z(pz), w(pw) {}
  void Apply() override;  // glVertex4f
  float GetY() const { return y; }
  // Coordinate 0 x, 1 y, 2 z, 3 w (larger indexes give w).
  float& operator[](int axis);
  float operator[](int axis) const;

  float x, y, z, w;
};

class pglBox : public pglType {
 public:
  pglBox() : pglType("pglBox") {}
  pglBox(const pglPoint& minCorner, const pglPoint& maxCorner) : pglType("pglBox"), min(minCorner), max(maxCorner) {}
  // Kinds 0 to 2: the eight corners as vertices; the caller opens the primitive.
  void Apply() override;

  // Swaps min and max on x, y and z where max < min (w untouched).
  void Normalize();
  // Widens the box on x, y and z to hold both corners of the other.
  void Union(const pglBox& other);
  // Normalises, then widens the box on x, y and z to hold the point.
  void Extend(const pglPoint& point);

  pglPoint min;
  pglPoint max;
  int kind = 0;
};

class pglScale : public pglType {
 public:
  pglScale(float x = 1, float y = 1, float z = 1) : pglType("pglScale"), sx(x), sy(y), sz(z) {}
  void Apply() override;  // glScalef
  float sx, sy, sz;
};

class pglTranslation : public pglType {
 public:
  pglTranslation(float px = 0, float py = 0, float pz = 0) : pglType("pglTranslation"), x(px), y(py), z(pz) {}
  void Apply() override;  // glTranslatef
  float x, y, z;
};

class pglRotation : public pglType {
 public:
  pglRotation(float degrees, float ax, float ay, float az) : pglType("Rotation"), angle(degrees), x(ax), y(ay), z(az) {}
  void Apply() override;  // glRotatef
  float angle, x, y, z;
};

// Translation, scale and the three rotations of an object, kept as one
// cached matrix: translation · scale · Rz · Ry · Rx, column-major as OpenGL
// holds it. The matrix is computed here, not by OpenGL, so that it can be
// built before any context exists.
class pglTransform : public pglType {
 public:
  pglTransform();
  // Multiplies the current OpenGL matrix by the cached one (rebuilt first
  // when it was never built).
  void Apply() override;
  // Recomputes the cache from the members; call after changing one.
  void Rebuild();
  // Scale 1, no rotation, no translation, then Rebuild.
  void Reset();
  const std::array<float, 16>& GetMatrix() const { return matrix_; }

  pglScale scale;
  pglRotation rotX{0, 1, 0, 0};
  pglRotation rotY{0, 0, 1, 0};
  pglRotation rotZ{0, 0, 0, 1};
  pglTranslation translation;

 private:
  std::array<float, 16> matrix_{};
  bool valid_ = false;
};
