/*
 * Turns a cairo surface into JPEG bytes in three steps: the rows are copied out, the copy is
 * converted by GDK, and the picture is scaled and encoded. The steps share no state beyond the
 * value each hands on. A failure comes back as an empty optional or a null picture, and the last
 * step accepts a null picture.
 */
#include "platform_ui/web/snapshot_picture.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavix {

namespace {

// The surface's own image when it is one, else an image cairo maps it to (unmapped when the
// copy is made).
struct MappedImage {
  cairo_surface_t* surface;
  cairo_surface_t* image;
  // `surface` is declared first, so it is set before `image` reads it; null means there is nothing
  // to unmap.
  explicit MappedImage(cairo_surface_t* source)
      : surface(cairo_surface_get_type(source) == CAIRO_SURFACE_TYPE_IMAGE ? nullptr : source),
        image(surface ? cairo_surface_map_to_image(source, nullptr) : source) {}
  ~MappedImage() {
    if (surface) cairo_surface_unmap_image(surface, image);
  }
  MappedImage(const MappedImage&) = delete;
  MappedImage& operator=(const MappedImage&) = delete;
};

}  // namespace

std::optional<SnapshotPixels> copySnapshotPixels(cairo_surface_t* surface) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_surface_flush(surface);
  const MappedImage mapped(surface);
  cairo_surface_t* image = mapped.image;
  // A failed mapping yields a surface in an error state, not null.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  SnapshotPixels pixels;
  pixels.width = cairo_image_surface_get_width(image);
  pixels.height = cairo_image_surface_get_height(image);
  pixels.stride = cairo_image_surface_get_stride(image);
  pixels.format = cairo_image_surface_get_format(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  if (pixels.width <= 0 || pixels.height <= 0 || !data ||
      (pixels.format != CAIRO_FORMAT_ARGB32 && pixels.format != CAIRO_FORMAT_RGB24)) {
    return std::nullopt;
  }
  // Whole rows are copied, padding included: a stride of 400 and 50 rows give 20000 bytes. The
  // cast widens before multiplying.
  pixels.bytes.assign(data, data + static_cast<std::size_t>(pixels.stride) * pixels.height);
  return pixels;
}

PixbufPtr pictureOf(SnapshotPixels& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.bytes.size() < static_cast<std::size_t>(pixels.stride) * pixels.height) {
    return nullptr;
  }
  // A surface over the copy, which it neither owns nor outlives.
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
      cairo_image_surface_create_for_data(pixels.bytes.data(), pixels.format, pixels.width, pixels.height,
                                          pixels.stride),
      &cairo_surface_destroy);
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // GDK copies the pixels into the new picture, so it stays valid after `image` and `pixels` go.
  return PixbufPtr(gdk_pixbuf_get_from_surface(image.get(), 0, 0, pixels.width, pixels.height));
}

std::optional<std::string> jpegOf(const PixbufPtr& picture, int width) {
  if (!picture) return std::nullopt;
  const int height = gdk_pixbuf_get_height(picture.get());
  // Keeps the proportions: 1280x800 at width 320 gives 200. A very flat picture, 3000x2, would
  // round to 0 and is raised to 1.
  const int scaledHeight =
      std::max(1, static_cast<int>(std::lround(double(height) * width / gdk_pixbuf_get_width(picture.get()))));
  PixbufPtr scaled(gdk_pixbuf_scale_simple(picture.get(), width, scaledHeight, GDK_INTERP_BILINEAR));
  if (scaled == nullptr) return std::nullopt;
  gchar* buffer = nullptr;
  gsize size = 0;
  // The save call takes non-const strings, hence the local arrays; a null ends each list.
  char quality[] = "quality";
  char seventyFive[] = "75";
  char* keys[] = {quality, nullptr};
  char* values[] = {seventyFive, nullptr};
  const gboolean saved = gdk_pixbuf_save_to_bufferv(scaled.get(), &buffer, &size, "jpeg", keys, values, nullptr);
  if (!saved || buffer == nullptr) return std::nullopt;
  // JPEG data can contain zero bytes, so the length is passed explicitly.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

}  // namespace tavix
