/*
 * Copies a rectangle of the X root window into a wxImage: GDK reads the pixels into a pixbuf,
 * whose rows are then walked pixel by pixel.
 */
#include "support/ScreenGrab.h"

#include <gdk/gdk.h>

namespace jex::test {

wxImage GrabScreen(const wxRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return {};
  // The root window: what X shows, whichever window drew it.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
  if (!pixbuf) return {};
  // Sized from the pixbuf, not from the rectangle asked for.
  wxImage image(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  // Three or four channels; only the first three are read, so any alpha is dropped.
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      // Rows can be padded, so each row starts at its rowstride, not at width times channels.
      const guchar* p = pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  g_object_unref(pixbuf);
  return image;
}

}  // namespace jex::test
