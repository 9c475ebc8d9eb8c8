// Pointer dispatch in drawing order, press capture, buttons, keys, the input field, and the
// camera's screen/world conversion.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

struct Probe : host::Component {
  std::vector<std::string>* out;
  std::string tag;
  std::vector<host::PointerEvent> events;
  Probe(std::vector<std::string>* o, std::string t) : out(o), tag(std::move(t)) {}
  void OnPointerDown(const host::PointerEvent& e) override { out->push_back(tag + ".down"); events.push_back(e); }
  void OnDrag(const host::PointerEvent& e) override { out->push_back(tag + ".drag"); events.push_back(e); }
  void OnPointerUp(const host::PointerEvent& e) override { out->push_back(tag + ".up"); events.push_back(e); }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.RegisterScene("S", {{}, [](host::Scene& s) {
                                 s.Camera().Center = {0, -1.47f};
                                 s.Camera().HalfHeight = 10;  // 36 pixels per unit
                               }});
    ASSERT_TRUE(engine.Start("S"));
  }
  host::Scene& S() { return *engine.ActiveScene(); }
  host::Engine engine;
  std::vector<std::string> log;
};

TEST_F(InputTest, CameraConvertsBothWays) {
  host::Camera cam = S().Camera();
  EXPECT_FLOAT_EQ(cam.PixelsPerUnit(), 36);
  host::Vec2 w = cam.ScreenToWorld({640, 360});
  EXPECT_FLOAT_EQ(w.x, 0);
  EXPECT_FLOAT_EQ(w.y, -1.47f);
  w = cam.ScreenToWorld({640 + 36 * 7.45f, 360});
  EXPECT_NEAR(w.x, 7.45f, 1e-4);
  for (host::Vec2 p : {host::Vec2{0, 0}, host::Vec2{1280, 720}, host::Vec2{13.5f, 700.25f}}) {
    host::Vec2 back = cam.WorldToScreen(cam.ScreenToWorld(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
  }
  EXPECT_FLOAT_EQ(cam.ScreenToCanvas({0, 0}).x, -640);
}

TEST_F(InputTest, PressGoesToTheTopmostObjectAndDragAndReleaseFollowIt) {
  // World: the table (far, z 5) under a ball (z 0); the canvas lies above all of the world.
  auto& table = S().World().AddChild("Table");
  table.Position.z = 5;
  table.HitArea = host::Rect{-20, -10, 40, 20};
  table.AddComponent<Probe>(&log, "table");
  auto& ball = S().World().AddChild("Ball");
  ball.HitArea = host::Rect{-0.5f, -0.5f, 1, 1};
  ball.Position = {2, -1.47f, 0};
  ball.AddComponent<Probe>(&log, "ball");
  // Declared after the ball but further away: still below it.
  auto& cloth = S().World().AddChild("Cloth");
  cloth.Position.z = 6;
  cloth.HitArea = host::Rect{-20, -10, 40, 20};
  cloth.AddComponent<Probe>(&log, "cloth");
  auto& button = S().Canvas().AddChild("Button");
  button.Position = {500, 300, 0};
  button.HitArea = host::Rect{-50, -20, 100, 40};
  button.AddComponent<Probe>(&log, "button");

  host::Vec2 onBall = engine.ScreenPositionOf(ball);
  EXPECT_EQ(engine.HitTest(onBall), &ball);
  EXPECT_EQ(engine.HitTest({640, 100}), &table);
  EXPECT_EQ(engine.HitTest(engine.ScreenPositionOf(button)), &button);

  engine.InputPress(onBall);
  engine.InputDrag({onBall.x + 72, onBall.y});  // off the ball: still delivered to it
  engine.InputRelease({onBall.x + 72, onBall.y});
  engine.Frame(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"ball.down", "ball.drag", "ball.up"}));
  auto& ev = ball.GetComponent<Probe>()->events;
  EXPECT_NEAR(ev[0].World.x, 2, 1e-4);
  EXPECT_NEAR(ev[0].World.y, -1.47f, 1e-4);
  EXPECT_NEAR(ev[1].World.x, 4, 1e-4);
  EXPECT_EQ(ev[1].Target, &ball);

  log.clear();
  ball.SetActive(false);  // hidden objects take no events
  engine.InputClick(onBall);
  engine.Frame(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"table.down", "table.up"}));
}

TEST_F(InputTest, BrokenSequencesAndCoordinatesAreIgnored) {
  auto& pad = S().Canvas().AddChild("Pad");
  pad.HitArea = host::Rect{-640, -360, 1280, 720};
  auto& probe = pad.AddComponent<Probe>(&log, "pad");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  engine.InputRelease({100, 100});  // release without press
  engine.InputDrag({100, 100});     // drag without press
  engine.InputPress({nan, 100});
  engine.InputPress({1e30f, 100});
  engine.InputPress({100, -inf});
  engine.Frame(0.01f);
  EXPECT_TRUE(log.empty());

  engine.InputPress({100, 100});
  engine.InputPress({200, 200});  // a second press of the same pointer is ignored
  engine.InputDrag({nan, nan});
  engine.InputRelease({inf, 5});  // ends the press where the pointer last was
  engine.Frame(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"pad.down", "pad.up"}));
  EXPECT_FLOAT_EQ(probe.events.back().Screen.x, 100);
  EXPECT_EQ(engine.HitTest({nan, nan}), nullptr);
}

TEST_F(InputTest, TwoPointersAreTrackedApart) {
  auto& left = S().Canvas().AddChild("L");
  left.Position = {-320, 0, 0};
  left.HitArea = host::Rect{-100, -100, 200, 200};
  left.AddComponent<Probe>(&log, "L");
  auto& right = S().Canvas().AddChild("R");
  right.Position = {320, 0, 0};
  right.HitArea = host::Rect{-100, -100, 200, 200};
  right.AddComponent<Probe>(&log, "R");
  engine.InputPress({320, 360}, 1);
  engine.InputPress({960, 360}, 2);
  engine.InputRelease({960, 360}, 2);
  engine.InputDrag({330, 360}, 1);
  engine.Frame(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"L.down", "R.down", "R.up", "L.drag"}));
}

TEST_F(InputTest, ButtonClicksOnlyWhenPressedAndReleasedOnItAndInteractable) {
  int clicks = 0;
  auto& b = S().Canvas().AddChild("Ok");
  b.AddPicture("button").Size = {200, 60};
  b.AddButton([&] { ++clicks; });
  host::Vec2 at = engine.ScreenPositionOf(b);
  engine.InputClick(at);
  engine.Frame(0.01f);
  EXPECT_EQ(clicks, 1);
  engine.InputPress(at);
  engine.InputRelease({at.x + 300, at.y});  // slid off before release
  engine.Frame(0.01f);
  EXPECT_EQ(clicks, 1);
  b.GetButton()->Interactable = false;
  engine.InputClick(at);
  engine.Frame(0.01f);
  EXPECT_EQ(clicks, 1);
  // A popup's backdrop above the button swallows the click.
  b.GetButton()->Interactable = true;
  auto& blocker = S().Canvas().AddChild("Backdrop");
  blocker.HitArea = host::Rect{-640, -360, 1280, 720};
  engine.InputClick(at);
  engine.Frame(0.01f);
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, KeysReachLiveListenersAndTheFocusedField) {
  struct Owner : host::Component {};
  auto& o = S().World().AddChild("o").AddComponent<Owner>();
  std::vector<std::string> keys;
  host::AddKeyListener(&o, [&](const host::KeyEvent& k) {
    keys.push_back(std::to_string(static_cast<int>(k.Code)) + (k.Shift ? "S" : "") +
                   (k.Code == host::Key::Letter ? std::string(1, k.Letter) : ""));
  });
  engine.InputKey(host::Key::Back);
  engine.InputKey(host::Key::Left, true);
  // Letters are shortcuts, in lower case; anything but a to z is no letter key.
  engine.InputLetter('M', true);
  engine.InputLetter('3');
  engine.Frame(0.01f);
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "1S", "8Sm"}));

  auto& field = S().Canvas().AddChild("Textbox");
  field.AddPicture("field").Size = {300, 40};
  auto& in = field.AddInputField();
  in.MaxLength = 8;
  std::string submitted;
  in.OnSubmit = [&](const std::string& t) { submitted = t; };
  engine.InputClick(engine.ScreenPositionOf(field));
  engine.Frame(0.01f);
  EXPECT_EQ(host::FocusedInputField(), &field);
  engine.InputText(" hi\x01");
  engine.InputText("\xc3\xa9");  // é: two bytes
  engine.InputText("toolongtext");  // would pass MaxLength: dropped whole
  engine.InputKey(host::Key::Backspace);  // removes the whole é
  engine.InputLetter('s');  // the field's text event types it: no shortcut
  engine.InputKey(host::Key::Enter);
  engine.Frame(0.01f);
  EXPECT_EQ(in.Text, " hi");
  EXPECT_EQ(submitted, " hi");
  EXPECT_EQ(keys.size(), 3u);  // none of Backspace, the letter and Enter reached the listener

  o.GetObject().Destroy();
  engine.Frame(0.01f);
  engine.InputKey(host::Key::Back);
  engine.Frame(0.01f);
  EXPECT_EQ(keys.size(), 3u);
}

TEST_F(InputTest, HitAreaFollowsRotationAndScale) {
  auto& bar = S().Canvas().AddChild("Bar");
  bar.HitArea = host::Rect{0, -10, 100, 20};  // sticks out to the right of its origin
  bar.Rotation = 90;                          // now it points up
  bar.Scale = {2, 1};
  EXPECT_EQ(engine.HitTest({640, 360 + 150}), &bar);
  EXPECT_EQ(engine.HitTest({640 + 50, 360}), nullptr);
  bar.Scale = {0, 1};  // a degenerate transform hits nothing instead of dividing by zero
  EXPECT_EQ(engine.HitTest({640, 360 + 1}), nullptr);
}

}  // namespace
