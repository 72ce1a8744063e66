// Tests of the reading order of recognised pieces of text.
#include <gtest/gtest.h>

#include <algorithm>

#include "recognition/reading_order.h"

namespace tavix::recognition {
namespace {

// A piece centred at `midY` (no height, so the centre is exactly the given value), starting at `minX`.
RecognizedPiece piece(std::string text, double minX, double midY) {
  return RecognizedPiece{std::move(text), minX, midY, 0.1, 0};
}

struct OrderCase {
  const char* name;
  std::vector<RecognizedPiece> pieces;
  std::string text;
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class ReadingOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ReadingOrderTest, JoinsInReadingOrder) { EXPECT_EQ(readingOrderText(GetParam().pieces), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Order, ReadingOrderTest,
    ::testing::Values(
        OrderCase{"nothing", {}, ""},
        OrderCase{"single_piece_without_line_feed", {piece("Alone", 0.3, 0.5)}, "Alone"},
        OrderCase{"rows_top_to_bottom", {piece("low", 0.1, 0.2), piece("high", 0.6, 0.8), piece("mid", 0.3, 0.5)},
                  "high\nmid\nlow"},
        // The right-hand piece lies slightly higher but within the tolerance: one row.
        OrderCase{"one_row_left_to_right", {piece("right", 0.6, 0.512), piece("left", 0.1, 0.5)}, "left\nright"},
        // 0.015 - 0 is exactly the tolerance.
        OrderCase{"tolerance_itself_is_one_row", {piece("right", 0.6, 0.015), piece("left", 0.1, 0)}, "left\nright"},
        OrderCase{"just_beyond_tolerance_is_two_rows", {piece("left", 0.1, 0.5), piece("right", 0.6, 0.516)},
                  "right\nleft"},
        // Two columns read by height across both, the left column first at the same height.
        OrderCase{"two_columns_by_rows",
                  {piece("L1", 0.05, 0.9), piece("L2", 0.05, 0.7), piece("R1", 0.55, 0.905), piece("R2", 0.55, 0.6)},
                  "L1\nR1\nL2\nR2"},
        OrderCase{"texts_kept_as_recognised", {piece(" padded ", 0.1, 0.9), piece("", 0.1, 0.5)}, " padded \n"}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A sloping row whose neighbours lie within the tolerance while its ends do not: the rule ranks
// them in a circle. Every order of the input must come out whole, without a crash or a loop.
TEST(ReadingOrderCircle, SlopingRowKeepsEveryPiece) {
  std::vector<RecognizedPiece> pieces{piece("a", 0.1, 0.500), piece("b", 0.4, 0.510), piece("c", 0.7, 0.520),
                                      piece("d", 0.2, 0.300)};
  ASSERT_TRUE(readsBefore(pieces[0], pieces[1]));
  ASSERT_TRUE(readsBefore(pieces[1], pieces[2]));
  ASSERT_TRUE(readsBefore(pieces[2], pieces[0]));
  std::vector<int> order{0, 1, 2, 3};
  do {
    std::vector<RecognizedPiece> given;
    for (int i : order) given.push_back(pieces[i]);
    const auto sorted = sortedInReadingOrder(given);
    std::vector<std::string> texts;
    for (const auto& p : sorted) texts.push_back(p.text);
    // The lower row is beyond the tolerance of every piece of the sloping one, so it comes last.
    EXPECT_EQ(texts.back(), "d");
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d"}));
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace tavix::recognition
