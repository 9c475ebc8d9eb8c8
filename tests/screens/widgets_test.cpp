// The screens' toolkit: text that any server can send (malformed UTF-8, controls, long words) stays
// on one line inside its width, and the scroll list shows whole rows only and scrolls by rows.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"
#include "screens/widgets.h"

namespace {

using screens::CleanText;
using screens::Ellipsize;
using screens::TextWidth;
using screens::Utf8Length;

TEST(ScreenText, CleanTextRepairsBadBytesAndFlattensControls) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"plain", "plain"},
      {"two\nlines\tand\x01", "two lines and "},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                   // valid two-byte letters kept
      {"bad\xFF", "bad\xEF\xBF\xBD"},                                 // a stray byte
      {"cut\xE6\x97", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},                 // a truncated sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                       // an overlong slash
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},       // a surrogate
      {"\xF0\x9F\x8E\xB1", "\xF0\x9F\x8E\xB1"},                       // four bytes (an emoji)
  };
  for (const Case& c : cases) EXPECT_EQ(CleanText(c.in), c.out) << c.in;
}

TEST(ScreenText, EllipsizeCutsAtCharacterBoundariesAndFits) {
  const float size = 24, width = 200;
  EXPECT_EQ(Ellipsize("Ann", size, width), "Ann");
  const std::string inputs[] = {
      std::string(300, 'W'),
      "Averyveryverylongwordwithoutanyspacesatallthatnevertends",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xA7\xE3\x81\x99\xE3\x82\x88",
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
  };
  for (const std::string& in : inputs) {
    std::string out = Ellipsize(in, size, width);
    EXPECT_LE(TextWidth(out, size), width) << in;
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.substr(out.size() - 3), "...");
    // Still valid UTF-8: cleaning changes nothing.
    EXPECT_EQ(CleanText(out), out);
  }
  EXPECT_EQ(Utf8Length("\xC3\xA9t\xC3\xA9"), 3u);
}

TEST(ScreenText, LabelsKeepTheirWidthForLaterTexts) {
  host::Engine engine;
  engine.RegisterScene("S", {{}, [](host::Scene&) {}});
  ASSERT_TRUE(engine.Start("S"));
  host::Object& label = screens::MakeLabel(engine.ActiveScene()->Canvas(), "Name", "", {0, 0}, 24, {}, host::Align::Left, 150);
  screens::SetText(&label, std::string(100, 'm'));
  EXPECT_LE(TextWidth(label.GetLabel()->Text, 24), 150);
  screens::SetText(&label, "Bo");
  EXPECT_EQ(label.GetLabel()->Text, "Bo");
}

class ScrollListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", {{}, [](host::Scene&) {}});
    ASSERT_TRUE(engine.Start("S"));
    // A viewport of three and a half rows: the half row must never show.
    list = &screens::MakeScrollList(engine.ActiveScene()->Canvas(), "List", {0, 0}, {600, 350}, 100);
    for (int k = 0; k < 10; ++k) {
      host::Object& row = list->Content->AddChild("Row" + std::to_string(k));
      row.Position = {0, -100.0f * k - 50, 0};
      row.HitArea = host::Rect{-300, -50, 600, 100};
    }
    list->SetContentHeight(100 * 10 + 5);
    engine.Frame(1.0f / 60);
  }
  std::vector<int> Shown() const {
    std::vector<int> v;
    for (std::size_t i = 0; i < list->Content->ChildCount(); ++i)
      if (list->Content->Child(i).ActiveSelf()) v.push_back(static_cast<int>(i));
    return v;
  }
  host::Engine engine;
  screens::ScrollList* list = nullptr;
};

TEST_F(ScrollListTest, ShowsWholeRowsAndTheWheelScrollsByRowsWithinTheEnds) {
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
  host::Vec2 over = engine.ScreenPositionOf(*list->Content->Parent());
  host::InputScroll(over, -1);  // towards the user: down the list
  EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3}));
  for (int i = 0; i < 20; ++i) host::InputScroll(over, -1);
  EXPECT_EQ(Shown(), (std::vector<int>{7, 8, 9}));  // the last row reached, not beyond
  for (int i = 0; i < 20; ++i) host::InputScroll(over, 1);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
  // A wheel turn elsewhere on the screen leaves the list alone.
  host::InputScroll({5, 5}, -1);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ScrollListTest, AClearedListStartsAtTheTopAndAShortListDoesNotScroll) {
  list->Scroll(3);
  list->Clear();
  engine.Frame(1.0f / 60);
  EXPECT_EQ(list->Offset, 0);
  host::Object& row = list->Content->AddChild("Only");
  row.Position = {0, -50, 0};
  list->SetContentHeight(105);
  list->Scroll(5);
  EXPECT_EQ(list->Offset, 0);
  list->Layout();
  EXPECT_TRUE(row.ActiveSelf());
}

TEST(RequestGate, HoldsUntilReleasedOrTimedOut) {
  host::Engine engine;
  engine.RegisterScene("S", {{}, [](host::Scene&) {}});
  ASSERT_TRUE(engine.Start("S"));
  screens::RequestGate gate;
  EXPECT_TRUE(gate.Open());
  EXPECT_FALSE(gate.Open());
  gate.Release();
  EXPECT_TRUE(gate.Open());
  engine.Advance(10.5f);
  EXPECT_TRUE(gate.Open());
}

}  // namespace
