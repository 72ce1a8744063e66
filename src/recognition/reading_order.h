#pragma once

// Reading order of the pieces of text recognised in an image: rows from top to bottom, the pieces
// of one row from left to right. Boxes are normalised to the image (0 to 1) with the origin at the
// lower-left corner, so a greater y lies higher.

#include <string>
#include <vector>

namespace tavix::recognition {

struct RecognizedPiece {
  std::string text;
  double minX = 0;
  double minY = 0;
  double width = 0;
  double height = 0;

  [[nodiscard]] double midY() const { return minY + height / 2; }
};

// Centres closer than this fraction of the image height read as one row.
inline constexpr double rowTolerance = 0.015;

// True when `a` is read before `b`. Not a strict weak order (three pieces of a sloping row can
// each lie within the tolerance of the next while the first and last do not), so it is only ever
// applied pairwise by `sortedInReadingOrder`.
[[nodiscard]] bool readsBefore(const RecognizedPiece& a, const RecognizedPiece& b);

// A stable merge sort that compares each pair it meets with `readsBefore`; it terminates and
// keeps every piece whatever the rule ranks in a circle.
[[nodiscard]] std::vector<RecognizedPiece> sortedInReadingOrder(std::vector<RecognizedPiece> pieces);

// The pieces' texts in reading order, exactly as recognised, joined with line feeds.
[[nodiscard]] std::string readingOrderText(std::vector<RecognizedPiece> pieces);

}  // namespace tavix::recognition
