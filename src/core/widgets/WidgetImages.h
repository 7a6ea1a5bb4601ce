// The pictures the shared widgets hold, built into the program from the PNG
// files in images/ (drawn by images/draw_images.py).
#pragma once

#include <cstddef>

namespace jex::widgets::images {

extern const unsigned char logo_png[];  // 640 x 480, the About box
extern const std::size_t logo_png_size;
extern const unsigned char tool_popout_png[];  // 16 x 16 notebook page tools
extern const std::size_t tool_popout_png_size;
extern const unsigned char tool_popin_png[];
extern const std::size_t tool_popin_png_size;
extern const unsigned char tool_fullscreen_png[];
extern const std::size_t tool_fullscreen_png_size;
extern const unsigned char tool_restore_png[];
extern const std::size_t tool_restore_png_size;
extern const unsigned char shade_open_png[];  // 9 x 9 boxed minus
extern const std::size_t shade_open_png_size;
extern const unsigned char shade_closed_png[];  // 9 x 9 boxed plus
extern const std::size_t shade_closed_png_size;

}  // namespace jex::widgets::images
