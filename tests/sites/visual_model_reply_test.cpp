// Tests of reading the visual model's replies: the thought line and the click position forms.
#include <gtest/gtest.h>

#include "sites/visual_model_reply.h"

namespace tavix {
namespace {

struct ReplyCase {
  const char* name;
  const char* reply;
  std::optional<UITARSPoint> click;
  std::optional<std::string> thought;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class VisualModelReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Tests that each reply yields exactly its click position and its thought.
TEST_P(VisualModelReplyTest, ReadsClickAndThought) {
  EXPECT_EQ(parseUITARSClick(GetParam().reply), GetParam().click);
  EXPECT_EQ(parseUITARSThought(GetParam().reply), GetParam().thought);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, VisualModelReplyTest,
    ::testing::Values(
        ReplyCase{"box_centre", "Thought: Submit.\nAction: click(start_box='(100,200,300,400)')", UITARSPoint{200, 300},
                  "Submit."},
        ReplyCase{"box_centre_drops_halves", "click(start_box='(101,200,102,201)')", UITARSPoint{101, 200}, {}},
        ReplyCase{"inverted_box", "click(start_box='(300,400,100,200)')", {}, {}},
        ReplyCase{"box_outside_scale", "click(start_box=\"(0,0,1001,20)\")", {}, {}},
        ReplyCase{"point_tag_before_two_number_box",
                  "thought:   Next is the submit button  \nclick(start_box='(5,6)') <point x='120' y=\"340\" />",
                  UITARSPoint{120, 340}, "Next is the submit button"},
        ReplyCase{"point_tag_needs_x_first", "<point y='1' x='2'>", {}, {}},
        ReplyCase{"two_number_box", "Action: CLICK(start_box='(120,340)')", UITARSPoint{120, 340}, {}},
        ReplyCase{"bare_pair", " 120, 340 ", UITARSPoint{120, 340}, {}},
        ReplyCase{"bare_parenthesised", "(120,340)", UITARSPoint{120, 340}, {}},
        ReplyCase{"bare_action_edge", "Action: click(1000, 0)", UITARSPoint{1000, 0}, {}},
        ReplyCase{"bare_outside_scale", "Action: click(1000, 1001)", {}, {}},
        ReplyCase{"five_digits", "12345, 10", {}, {}},
        ReplyCase{"bare_followed_by_words", "120, 340\nthen submit", {}, {}},
        ReplyCase{"first_thought_wins", "Thought: one\nThought: two", {}, "one"},
        ReplyCase{"blank_thought", "Thought:    \n", {}, {}},
        ReplyCase{"thought_does_not_run_into_the_action", "Thought:\nAction: click(start_box='(100,200,300,400)')",
                  UITARSPoint{200, 300}, {}}));

}  // namespace
}  // namespace tavix
