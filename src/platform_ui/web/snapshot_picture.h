// A web view's snapshot made into a picture of the program's own. WebKit's snapshot surface is read
// and released on the main thread only (released on a pool thread, it crashed the program): there
// its pixels are copied out, and the copy, which nothing else holds, is converted into a picture and
// encoded wherever the caller likes, off the main loop.
#pragma once

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavix {

struct PixbufDeleter {
  void operator()(GdkPixbuf* picture) const { g_object_unref(picture); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

// The rows of a snapshot as cairo laid them out (premultiplied ARGB32 or RGB24, native byte order).
struct SnapshotPixels {
  int width = 0;
  int height = 0;
  int stride = 0;
  cairo_format_t format = CAIRO_FORMAT_INVALID;
  std::vector<unsigned char> bytes;
};

// Copies the surface's pixels (main thread, where the surface lives). None for an empty surface,
// or one whose pixels cairo cannot give in either format.
std::optional<SnapshotPixels> copySnapshotPixels(cairo_surface_t* surface);

// The pixels as a picture, alpha no longer premultiplied. Touches only `pixels`: any thread.
PixbufPtr pictureOf(SnapshotPixels& pixels);

// JPEG of the picture scaled to `width`, or none when a conversion step gives nothing. Any thread.
std::optional<std::string> jpegOf(const PixbufPtr& picture, int width);

}  // namespace tavix
