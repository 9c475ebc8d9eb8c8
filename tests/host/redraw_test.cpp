// A window is drawn again only when what it shows changed, or after the idle interval.
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "host/host.h"
#include "host/redraw.h"
#include "test_env.h"

namespace {

// Sets up one object for each kind of drawing the signature has to cover: a world picture, a
// partly filled canvas picture and a label. The tests edit their fields directly through the saved
// pointers.
class RedrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", {{}, [](host::Scene&) {}});
    ASSERT_TRUE(engine.Start("S"));
    ball = &engine.ActiveScene()->World().AddChild("ball");
    ball->AddPicture("Balls/ball_1");
    ring = &engine.ActiveScene()->Canvas().AddChild("ring");
    host::Picture& p = ring->AddPicture("UI/ring");
    p.Fill = host::FillMethod::Radial360;
    p.FillAmount = 0.5f;
    text = &engine.ActiveScene()->Canvas().AddChild("clock");
    text->AddLabel("00:30");
  }
  // Asks for the draw list anew on every call, so direct edits to fields count without running a
  // frame in between.
  std::uint64_t Signature() { return host::DrawSignature(engine, engine.DrawList()); }

  hosttest::TempHome home;
  host::Engine engine{host::EngineConfig{0.01f, 5, 0.2f}};
  host::Object* ball = nullptr;
  host::Object* ring = nullptr;
  host::Object* text = nullptr;
};

TEST_F(RedrawTest, SignatureFollowsEverythingDrawnAndNothingElse) {
  const std::uint64_t base = Signature();
  EXPECT_EQ(Signature(), base);
  engine.Frame(0.5f);  // time passing alone changes nothing drawn
  EXPECT_EQ(Signature(), base);

  // Each row changes one drawn property and then restores it. The undo has to be exact, since all
  // rows are compared with the same base signature.
  struct Change {
    const char* what;
    std::function<void()> apply, undo;
  } changes[] = {
      {"moved", [&] { ball->Position.x += 0.01f; }, [&] { ball->Position.x -= 0.01f; }},
      {"turned", [&] { ball->Rotation = 3; }, [&] { ball->Rotation = 0; }},
      {"faded", [&] { ball->Alpha = 0.5f; }, [&] { ball->Alpha = 1; }},
      {"tinted", [&] { ball->GetPicture()->Tint.g = 0.2f; }, [&] { ball->GetPicture()->Tint.g = 1; }},
      {"hidden", [&] { ball->SetActive(false); }, [&] { ball->SetActive(true); }},
      {"other picture", [&] { ball->GetPicture()->Resource = "Balls/ball_2"; }, [&] { ball->GetPicture()->Resource = "Balls/ball_1"; }},
      {"new text", [&] { text->GetLabel()->Text = "00:29"; }, [&] { text->GetLabel()->Text = "00:30"; }},
      {"camera", [&] { engine.ActiveScene()->Camera().Center.x = 1; }, [&] { engine.ActiveScene()->Camera().Center.x = 0; }},
      {"fill step", [&] { ring->GetPicture()->FillAmount = 0.5f - 1.0f / 120; }, [&] { ring->GetPicture()->FillAmount = 0.5f; }},
  };
  for (auto& c : changes) {
    c.apply();
    EXPECT_NE(Signature(), base) << c.what;
    c.undo();
    EXPECT_EQ(Signature(), base) << c.what;
  }
  // Within one drawn step of the ring nothing visible changes.
  ring->GetPicture()->FillAmount = 0.5f - 0.001f;
  EXPECT_EQ(Signature(), base);
}

TEST(RedrawGate, DrawsChangesFirstFramesInvalidationsAndAtTheIdleRate) {
  // With 4, the fourth call in a row with an unchanged signature draws again: three refusals after
  // the draw for 8, then true.
  host::RedrawGate gate(4);
  EXPECT_TRUE(gate.ShouldDraw(7));   // nothing shown yet
  EXPECT_FALSE(gate.ShouldDraw(7));
  EXPECT_TRUE(gate.ShouldDraw(8));   // changed
  EXPECT_FALSE(gate.ShouldDraw(8));
  EXPECT_FALSE(gate.ShouldDraw(8));
  EXPECT_FALSE(gate.ShouldDraw(8));
  EXPECT_TRUE(gate.ShouldDraw(8));   // the idle interval lapsed
  EXPECT_FALSE(gate.ShouldDraw(8));
  gate.Invalidate();                 // e.g. the window was exposed
  EXPECT_TRUE(gate.ShouldDraw(8));
  EXPECT_FALSE(gate.ShouldDraw(8));
  // The four draws are the first one, the change to 8, the idle redraw and the invalidation. The
  // other six of the ten calls were skipped.
  EXPECT_EQ(gate.Drawn(), 4);
  EXPECT_EQ(gate.Skipped(), 6);
}

TEST(RedrawGate, FillIsDrawnInWholeStepsAndClamped) {
  EXPECT_EQ(host::DrawnFillAmount(1.5f), 1.0f);
  EXPECT_EQ(host::DrawnFillAmount(-0.2f), 0.0f);
  // NaN passes no ordinary range comparison, so it needs a defined result of its own: an empty
  // fill.
  EXPECT_EQ(host::DrawnFillAmount(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(host::DrawnFillAmount(0.5f), 0.5f);
  // 0.3 of a 1/120 step above 0.5 falls back to 0.5, the same rounding that keeps the ring's
  // signature steady.
  EXPECT_EQ(host::DrawnFillAmount(0.5f + 0.3f / 120), 0.5f);
}

}  // namespace
