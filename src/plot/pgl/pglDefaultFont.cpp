#include "plot/pgl/pglDefaultFont.h"

#include <FTGL/ftgl.h>
#include <memory>

FTPolygonFont* pglDefaultFont = nullptr;

bool pglLoadDefaultFontFrom(const unsigned char* data, std::size_t size) {
  if (pglDefaultFont) return true;
  if (!data || size == 0) return false;
  auto font = std::make_unique<FTPolygonFont>(data, size);
  // A font in error is not kept: text would be drawn with an unusable face.
  if (font->Error() != 0) return false;
  font->FaceSize(10, 72);
  font->Depth(2);
  font->CharMap(ft_encoding_unicode);
  font->UseDisplayList(false);
  pglDefaultFont = font.release();
  return true;
}

bool pglLoadDefaultFont() { return pglLoadDefaultFontFrom(jex::pgl::dejavu_sans_ttf, jex::pgl::dejavu_sans_ttf_size); }

void pglFreeDefaultFont() {
  delete pglDefaultFont;
  pglDefaultFont = nullptr;
}
