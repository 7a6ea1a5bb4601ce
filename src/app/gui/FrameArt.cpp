/*
 * Each function turns PNG bytes held in the program into a toolkit picture through
 * GetBitmapFromMemory. Each picture is decoded anew on every call, and this relies on the PNG
 * handler having been registered.
 */
#include "app/gui/FrameArt.h"

#include <cstddef>

#include "core/widgets/GuiUtil.h"

namespace jex::app::images {
// Each byte array is paired with its size constant, which the loader takes as the data's length.
extern const unsigned char frame_icon_png[];
extern const std::size_t frame_icon_png_size;
extern const unsigned char tool_new_png[];
extern const std::size_t tool_new_png_size;
extern const unsigned char tool_open_png[];
extern const std::size_t tool_open_png_size;
extern const unsigned char tool_record_png[];
extern const std::size_t tool_record_png_size;
extern const unsigned char tool_stop_png[];
extern const std::size_t tool_stop_png_size;
}  // namespace jex::app::images

namespace images = jex::app::images;

wxIcon FrameIcon() {
  // An icon cannot be decoded from PNG bytes directly, so the decoded bitmap is copied into an
  // empty icon.
  wxIcon icon;
  icon.CopyFromBitmap(GetBitmapFromMemory(images::frame_icon_png, images::frame_icon_png_size, wxBITMAP_TYPE_PNG));
  return icon;
}

wxBitmap NewToolBitmap() {
  return GetBitmapFromMemory(images::tool_new_png, images::tool_new_png_size, wxBITMAP_TYPE_PNG);
}

wxBitmap OpenToolBitmap() {
  return GetBitmapFromMemory(images::tool_open_png, images::tool_open_png_size, wxBITMAP_TYPE_PNG);
}

wxBitmap RecordToolBitmap() {
  return GetBitmapFromMemory(images::tool_record_png, images::tool_record_png_size, wxBITMAP_TYPE_PNG);
}

wxBitmap StopToolBitmap() {
  return GetBitmapFromMemory(images::tool_stop_png, images::tool_stop_png_size, wxBITMAP_TYPE_PNG);
}
