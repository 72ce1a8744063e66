#pragma once

// Reads the text of a screenshot with tesseract (English model) and returns it in reading order.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "recognition/reading_order.h"

namespace tavix::recognition {

// The image could not be read or the recogniser could not run; what() says why.
struct RecognitionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The recognised lines of the image with their boxes normalised to lower-left coordinates, in the
// recogniser's order. Blocks the calling thread. Throws RecognitionError.
[[nodiscard]] std::vector<RecognizedPiece> recognizedPieces(const std::string& imagePath);

// The image's text, lines joined with line feeds in reading order; "" when nothing was found, or
// RecognitionError. The recognition runs on a pool thread.
[[nodiscard]] Task<std::string> recognizeContextText(std::string imagePath);

}  // namespace tavix::recognition
