// A web view's snapshot copied out of its surface and made into a picture from the copy alone, as a
// pool thread does after the main thread has released the surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform_ui/web/snapshot_picture.h"
#include "support/test_support/case_name.h"

namespace tavix {
namespace {

struct Pixel {
  std::uint8_t red, green, blue;
};

struct CopyCase {
  const char* label;
  cairo_format_t format;
  int padding;            // bytes beyond a row's pixels, as a surface of another layout has
  std::uint32_t written;  // the pixel as cairo keeps it: premultiplied, native order
  Pixel seen;             // what the picture shows
};

void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.label; }

class SnapshotCopy : public ::testing::TestWithParam<CopyCase> {};

// Tests that the picture is made from the copy: the surface is released and its memory written over
// before the conversion, and the picture still shows the snapshot's pixels, row by row, alpha undone.
TEST_P(SnapshotCopy, PictureComesFromTheCopyAlone) {
  const CopyCase& c = GetParam();
  constexpr int kWidth = 5, kHeight = 3;
  const int stride = cairo_format_stride_for_width(c.format, kWidth) + c.padding;
  std::vector<unsigned char> memory(static_cast<std::size_t>(stride) * kHeight, 0xAB);
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      // The last row's last pixel differs, so that a row read at the wrong offset shows.
      const std::uint32_t value = row == kHeight - 1 && column == kWidth - 1 ? 0xFF000000u : c.written;
      std::memcpy(memory.data() + row * stride + column * 4, &value, 4);
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(memory.data(), c.format, kWidth, kHeight, stride);
  std::optional<SnapshotPixels> pixels = copySnapshotPixels(surface);
  cairo_surface_destroy(surface);
  std::fill(memory.begin(), memory.end(), 0x00);
  ASSERT_TRUE(pixels);

  const PixbufPtr picture = pictureOf(*pixels);
  ASSERT_TRUE(picture);
  ASSERT_EQ(gdk_pixbuf_get_width(picture.get()), kWidth);
  ASSERT_EQ(gdk_pixbuf_get_height(picture.get()), kHeight);
  const int rowBytes = gdk_pixbuf_get_rowstride(picture.get());
  const int channels = gdk_pixbuf_get_n_channels(picture.get());
  const guchar* bytes = gdk_pixbuf_read_pixels(picture.get());
  const auto at = [&](int row, int column) {
    const guchar* p = bytes + row * rowBytes + column * channels;
    return Pixel{p[0], p[1], p[2]};
  };
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const Pixel want = row == kHeight - 1 && column == kWidth - 1 ? Pixel{0, 0, 0} : c.seen;
      const Pixel got = at(row, column);
      EXPECT_NEAR(got.red, want.red, 1) << "row " << row << ", column " << column;
      EXPECT_NEAR(got.green, want.green, 1) << "row " << row << ", column " << column;
      EXPECT_NEAR(got.blue, want.blue, 1) << "row " << row << ", column " << column;
    }
  }
  EXPECT_TRUE(jpegOf(picture, 10)) << "the picture is encoded at another width";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SnapshotCopy,
    ::testing::Values(CopyCase{"opaque", CAIRO_FORMAT_ARGB32, 0, 0xFF3366CCu, {0x33, 0x66, 0xCC}},
                      // Half covered: cairo keeps each colour multiplied by the alpha.
                      CopyCase{"half_transparent", CAIRO_FORMAT_ARGB32, 0, 0x80402010u, {0x7F, 0x3F, 0x1F}},
                      CopyCase{"rows_padded", CAIRO_FORMAT_ARGB32, 12, 0xFF102030u, {0x10, 0x20, 0x30}},
                      CopyCase{"no_alpha", CAIRO_FORMAT_RGB24, 8, 0x00C08040u, {0xC0, 0x80, 0x40}}),
    testing::caseName<CopyCase>);

// Tests that a surface with no pixels gives no copy, which the screenshot reports as not captured.
TEST(SnapshotCopyEmpty, NoPixelsNoCopy) {
  cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  EXPECT_FALSE(copySnapshotPixels(empty));
  cairo_surface_destroy(empty);
  cairo_surface_t* wrongFormat = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  EXPECT_FALSE(copySnapshotPixels(wrongFormat));
  cairo_surface_destroy(wrongFormat);
  EXPECT_FALSE(copySnapshotPixels(nullptr));
}

}  // namespace
}  // namespace tavix
