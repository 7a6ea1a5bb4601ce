// The shared default font of all OpenGL text: a polygon font made from the
// TrueType face built into the program (DejaVu Sans). The application makes
// it at start-up and frees it at exit.
#pragma once

#include <cstddef>

class FTPolygonFont;

// The font; null until pglLoadDefaultFont made it.
extern FTPolygonFont* pglDefaultFont;

// Makes the default font from the built-in face (10 units, depth 2,
// Unicode, no FTGL display lists: the strings compile their own). True when
// the font exists afterwards; a second call makes no second font.
bool pglLoadDefaultFont();
// The same from other TrueType data, which must outlive the font. A face that
// cannot be read leaves no font behind and returns false.
bool pglLoadDefaultFontFrom(const unsigned char* data, std::size_t size);
// Deletes the default font (at exit).
void pglFreeDefaultFont();

namespace jex::pgl {
// The embedded face (made by the build from fonts-dejavu-core's DejaVuSans.ttf).
extern const unsigned char* const dejavu_sans_ttf;
extern const std::size_t dejavu_sans_ttf_size;
}  // namespace jex::pgl
