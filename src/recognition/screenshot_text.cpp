#include "recognition/screenshot_text.h"

#include "platform/async/awaiters.h"

#include <memory>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>


namespace tavix::recognition {
namespace {

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};

struct TessApi {
  tesseract::TessBaseAPI api;
  ~TessApi() { api.End(); }
};

}  // namespace

std::vector<RecognizedPiece> recognizedPieces(const std::string& imagePath) {
  std::unique_ptr<Pix, PixDeleter> image(pixRead(imagePath.c_str()));
  if (!image) throw RecognitionError("The file is missing or is not an image.");
  const double width = pixGetWidth(image.get());
  const double height = pixGetHeight(image.get());
  if (width <= 0 || height <= 0) throw RecognitionError("The image is empty.");
  TessApi tess;
  if (tess.api.Init(nullptr, "eng") != 0) throw RecognitionError("The English text recognition model is not installed.");
  tess.api.SetImage(image.get());
  if (tess.api.Recognize(nullptr) != 0) throw RecognitionError("Text recognition failed.");
  std::vector<RecognizedPiece> pieces;
  std::unique_ptr<tesseract::ResultIterator> lines(tess.api.GetIterator());
  constexpr auto level = tesseract::RIL_TEXTLINE;
  // A page without text has an iterator already at its end.
  if (!lines || lines->Empty(level)) return pieces;
  do {
    std::unique_ptr<char[]> utf8(lines->GetUTF8Text(level));
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!utf8 || !lines->BoundingBox(level, &left, &top, &right, &bottom)) continue;
    std::string line(utf8.get());
    // A line's text ends with the line break the recogniser adds; the break is not part of it.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    pieces.push_back(RecognizedPiece{std::move(line), left / width, (height - bottom) / height,
                                     (right - left) / width, (bottom - top) / height});
  } while (lines->Next(level));
  return pieces;
}

Task<std::string> recognizeContextText(std::string imagePath) {
  // Recognition takes seconds: it runs on a pool thread. The work is a named local, not a temporary
  // inside the co_await (GCC 12 destroys such a temporary wrongly).
  auto read = [path = std::move(imagePath)] { return readingOrderText(recognizedPieces(path)); };
  co_return co_await runOnThreadPool(std::move(read));
}

}  // namespace tavix::recognition
