// The percentage slider: ends, reset, drag clamping and the change event.
#include <limits>

#include <gtest/gtest.h>

#include "controls/slider_controller.h"
#include "host/host.h"

namespace {

// Puts one slider at the centre of the canvas, which is screen point (640, 360). The scene owns
// it, so the raw pointer is good only while the engine lives.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", {{}, [this](host::Scene& s) {
                                 auto& o = s.Canvas().AddChild("Slider");
                                 o.HitArea = host::Rect{-140, -20, 280, 40};
                                 slider = &o.AddComponent<SliderController>();
                                 slider->Circle = &o.AddChild("Knob");
                                 slider->TextRatio = &o.AddChild("Text");
                                 slider->TextRatio->AddLabel();
                               }});
    ASSERT_TRUE(engine.Start("S"));
  }
  std::string Text() const { return slider->TextRatio->GetLabel()->Text; }
  // Offsets are in pixels from the slider's centre. fromX must lie within the hit area, -140 to
  // 140, for the press to land, while toX may run far past it. All three events are queued before
  // the single frame.
  void Gesture(float fromX, float toX) {
    engine.InputPress({640 + fromX, 360});
    engine.InputDrag({640 + toX, 360});
    engine.InputRelease({640 + toX, 360});
    engine.Advance(1.0f / 60);
  }
  host::Engine engine;
  SliderController* slider = nullptr;
};

TEST_F(SliderTest, EndsShowZeroAndHundredAndResetShowsFifty) {
  slider->UpdateRatio(0);
  EXPECT_EQ(Text(), "0");
  EXPECT_FLOAT_EQ(slider->Circle->Position.x, -130.8f);
  EXPECT_FLOAT_EQ(slider->Circle->Position.y, -3.8f);
  slider->UpdateRatio(1);
  EXPECT_EQ(Text(), "100");
  EXPECT_FLOAT_EQ(slider->Circle->Position.x, 130.8f);
  slider->Reset();
  EXPECT_EQ(Text(), "50");
  EXPECT_FLOAT_EQ(slider->Circle->Position.x, 0.0f);
  EXPECT_FLOAT_EQ(slider->GetRatio(), 0.5f);
}

TEST_F(SliderTest, DragMovesTheKnobByThePointerAndStopsAtTheEnds) {
  slider->Reset();
  Gesture(0, 65.4f);
  // The knob travels from -130.8 to 130.8, 261.6 in all, so 65.4 adds a quarter to the 0.5 set by
  // Reset.
  EXPECT_NEAR(slider->GetRatio(), 0.75f, 1e-5);
  EXPECT_EQ(Text(), "75");
  Gesture(0, 1000);
  EXPECT_FLOAT_EQ(slider->GetRatio(), 1.0f);
  EXPECT_EQ(Text(), "100");
  Gesture(100, -1000);
  EXPECT_FLOAT_EQ(slider->GetRatio(), 0.0f);
  EXPECT_FALSE(slider->IsPointerDown);
}

TEST_F(SliderTest, ChangeEventReachesSubscribersUntilTheyLeave) {
  int calls = 0;
  // The subscriber list is static and outlives this test. The callback holds a reference to the
  // local calls, so it has to be removed before the test returns.
  const int h = SliderController::SubscribeUpdateRatio([&calls] { ++calls; });
  slider->UpdateRatio(0.3f);
  EXPECT_EQ(calls, 1);
  SliderController::UnsubscribeUpdateRatio(h);
  slider->UpdateRatio(0.4f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(SliderController::UpdateRatioSubscribers(), 0);
  // Broken ratios change nothing.
  slider->UpdateRatio(std::numeric_limits<float>::quiet_NaN());
  // Still the last valid ratio; a stored NaN would fail this comparison.
  EXPECT_FLOAT_EQ(slider->GetRatio(), 0.4f);
}

}  // namespace
