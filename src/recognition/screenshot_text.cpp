#include "recognition/screenshot_text.h"

#include "platform/async/awaiters.h"

#include <dlfcn.h>

#include <memory>
#include <string>

#include <leptonica/allheaders.h>
#include <tesseract/capi.h>

namespace tavix::recognition {
namespace {

// Tesseract and Leptonica, opened when the first screenshot is read rather than at start-up: with
// what they depend on they are some twenty libraries the program would otherwise map, relocate and
// initialise before its first frame (about 25 ms). Their C interfaces are looked up by name.
class OcrLibraries {
 public:
  // The libraries, opened once; throws RecognitionError when they cannot be (and tries again on
  // the next call).
  static const OcrLibraries& shared() {
    static const OcrLibraries libraries;
    return libraries;
  }

  decltype(&::pixRead) pixRead;
  decltype(&::pixGetWidth) pixGetWidth;
  decltype(&::pixGetHeight) pixGetHeight;
  decltype(&::pixDestroy) pixDestroy;
  decltype(&::TessBaseAPICreate) create;
  decltype(&::TessBaseAPIDelete) destroy;
  decltype(&::TessBaseAPIInit3) init;
  decltype(&::TessBaseAPISetImage2) setImage;
  decltype(&::TessBaseAPIRecognize) recognize;
  decltype(&::TessBaseAPIGetIterator) iterator;
  decltype(&::TessBaseAPIEnd) end;
  decltype(&::TessResultIteratorDelete) deleteIterator;
  decltype(&::TessResultIteratorGetPageIterator) pageIterator;
  decltype(&::TessResultIteratorGetUTF8Text) text;
  decltype(&::TessPageIteratorBoundingBox) boundingBox;
  decltype(&::TessResultIteratorNext) next;
  decltype(&::TessDeleteText) deleteText;

 private:
  OcrLibraries() {
    // Kept open for the life of the process.
    void* leptonica = open("liblept.so.5");
    void* tesseract = open("libtesseract.so.5");
    look(leptonica, "pixRead", pixRead);
    look(leptonica, "pixGetWidth", pixGetWidth);
    look(leptonica, "pixGetHeight", pixGetHeight);
    look(leptonica, "pixDestroy", pixDestroy);
    look(tesseract, "TessBaseAPICreate", create);
    look(tesseract, "TessBaseAPIDelete", destroy);
    look(tesseract, "TessBaseAPIInit3", init);
    look(tesseract, "TessBaseAPISetImage2", setImage);
    look(tesseract, "TessBaseAPIRecognize", recognize);
    look(tesseract, "TessBaseAPIGetIterator", iterator);
    look(tesseract, "TessBaseAPIEnd", end);
    look(tesseract, "TessResultIteratorDelete", deleteIterator);
    look(tesseract, "TessResultIteratorGetPageIterator", pageIterator);
    look(tesseract, "TessResultIteratorGetUTF8Text", text);
    look(tesseract, "TessPageIteratorBoundingBox", boundingBox);
    look(tesseract, "TessResultIteratorNext", next);
    look(tesseract, "TessDeleteText", deleteText);
  }

  static void* open(const char* name) {
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* reason = ::dlerror();
      throw RecognitionError(std::string("Text recognition is not installed: ") + (reason ? reason : name));
    }
    return library;
  }

  template <typename Function>
  static void look(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(::dlsym(library, name));
    if (!slot) throw RecognitionError(std::string("Text recognition is not installed: ") + name + " is missing.");
  }
};

}  // namespace

std::vector<RecognizedPiece> recognizedPieces(const std::string& imagePath) {
  const OcrLibraries& ocr = OcrLibraries::shared();
  const auto dropImage = [&ocr](Pix* pix) { ocr.pixDestroy(&pix); };
  std::unique_ptr<Pix, decltype(dropImage)> image(ocr.pixRead(imagePath.c_str()), dropImage);
  if (!image) throw RecognitionError("The file is missing or is not an image.");
  const double width = ocr.pixGetWidth(image.get());
  const double height = ocr.pixGetHeight(image.get());
  if (width <= 0 || height <= 0) throw RecognitionError("The image is empty.");
  const auto dropApi = [&ocr](TessBaseAPI* api) {
    ocr.end(api);
    ocr.destroy(api);
  };
  std::unique_ptr<TessBaseAPI, decltype(dropApi)> api(ocr.create(), dropApi);
  if (ocr.init(api.get(), nullptr, "eng") != 0) throw RecognitionError("The English text recognition model is not installed.");
  ocr.setImage(api.get(), image.get());
  if (ocr.recognize(api.get(), nullptr) != 0) throw RecognitionError("Text recognition failed.");
  std::vector<RecognizedPiece> pieces;
  const auto dropIterator = [&ocr](TessResultIterator* lines) { ocr.deleteIterator(lines); };
  std::unique_ptr<TessResultIterator, decltype(dropIterator)> lines(ocr.iterator(api.get()), dropIterator);
  // A page without text has no iterator, or one at its end, whose line has no text or box.
  if (!lines) return pieces;
  constexpr auto level = tesseract::RIL_TEXTLINE;
  const TessPageIterator* page = ocr.pageIterator(lines.get());
  do {
    const auto dropText = [&ocr](char* text) { ocr.deleteText(text); };
    std::unique_ptr<char, decltype(dropText)> utf8(ocr.text(lines.get(), level), dropText);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!utf8 || !ocr.boundingBox(page, level, &left, &top, &right, &bottom)) continue;
    std::string line(utf8.get());
    // A line's text ends with the line break the recogniser adds; the break is not part of it.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    pieces.push_back(RecognizedPiece{std::move(line), left / width, (height - bottom) / height,
                                     (right - left) / width, (bottom - top) / height});
  } while (ocr.next(lines.get(), level));
  return pieces;
}

Task<std::string> recognizeContextText(std::string imagePath) {
  // Recognition takes seconds: it runs on a pool thread. The work is a named local, not a temporary
  // inside the co_await (GCC 12 destroys such a temporary wrongly).
  auto read = [path = std::move(imagePath)] { return readingOrderText(recognizedPieces(path)); };
  co_return co_await runOnThreadPool(std::move(read));
}

}  // namespace tavix::recognition
