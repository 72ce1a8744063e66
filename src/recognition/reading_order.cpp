#include "recognition/reading_order.h"

#include <cmath>
#include <utility>

namespace tavix::recognition {

bool readsBefore(const RecognizedPiece& a, const RecognizedPiece& b) {
  const double d = a.midY() - b.midY();
  if (std::fabs(d) > rowTolerance) return d > 0;
  return a.minX < b.minX;
}

std::vector<RecognizedPiece> sortedInReadingOrder(std::vector<RecognizedPiece> pieces) {
  // Bottom-up merge: every step moves each piece exactly once, whatever the rule answers.
  std::vector<RecognizedPiece> buffer(pieces.size());
  for (std::size_t width = 1; width < pieces.size(); width *= 2) {
    for (std::size_t start = 0; start < pieces.size(); start += 2 * width) {
      const std::size_t middle = std::min(start + width, pieces.size());
      const std::size_t end = std::min(start + 2 * width, pieces.size());
      std::size_t left = start;
      std::size_t right = middle;
      std::size_t out = start;
      while (left < middle && right < end) {
        // The right piece goes first only when it reads strictly before the left one (stable).
        buffer[out++] = readsBefore(pieces[right], pieces[left]) ? std::move(pieces[right++]) : std::move(pieces[left++]);
      }
      while (left < middle) buffer[out++] = std::move(pieces[left++]);
      while (right < end) buffer[out++] = std::move(pieces[right++]);
    }
    std::swap(pieces, buffer);
  }
  return pieces;
}

std::string readingOrderText(std::vector<RecognizedPiece> pieces) {
  std::string text;
  bool first = true;
  for (auto& piece : sortedInReadingOrder(std::move(pieces))) {
    if (!first) text += '\n';
    first = false;
    text += piece.text;
  }
  return text;
}

}  // namespace tavix::recognition
