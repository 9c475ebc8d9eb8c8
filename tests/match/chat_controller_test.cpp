// The chat panel: the quick messages and emotes it sends, the free text field, opening and
// closing, and where a message shows offline and online.
#include "match/chat_controller.h"

#include "panel_fixture.h"

namespace {

// Operates the chat panel through simulated clicks, text and keys, and checks what reaches the
// recording match controller. The fixture builds the panel on the persistent canvas after the base
// set-up. A button press sends its message or emote and starts closing the panel, so tests show it
// again before the next press and advance time before expecting it to be inactive. Delivery is
// tested apart from the panel, with callbacks that stand for the network send.
class ChatTest : public matchtest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    chat = &ChatController::Build(engine->PersistentCanvas().AddChild("PanelChat"));
  }
  bool Open() const { return chat->GetObject().ActiveSelf(); }
  void Click(const char* child) {
    // The click goes to the child's position on screen, so the button must be active and reachable
    // there. The child must exist, as the result of Find is dereferenced.
    engine->InputClick(engine->ScreenPositionOf(*chat->GetObject().Find(child)));
    engine->Frame(1.0f / 60);
  }
  ChatController* chat = nullptr;
};

TEST_F(ChatTest, QuickMessagesAndEmotesGoToTheMatchControllerAndCloseThePanel) {
  EXPECT_FALSE(Open());
  chat->TogglePanel();
  EXPECT_TRUE(Open());
  engine->Advance(0.5f);

  const char* expected[] = {"Good luck!", "Thank!", "Wow", "Oops", "Well player", "Nice shot"};
  for (int i = 0; i < 6; ++i) {
    chat->Show();
    // Button names count from 1 and the table from 0, so "Chat1" sends expected[0].
    Click(("Chat" + std::to_string(i + 1)).c_str());
    ASSERT_EQ(controller.Chats.size(), static_cast<std::size_t>(i + 1));
    EXPECT_EQ(controller.Chats.back(), expected[i]);
  }
  // Closing is animated, so the object stays active until the animation has had time to finish.
  engine->Advance(0.5f);
  EXPECT_FALSE(Open());
  for (int i = 0; i < 5; ++i) {
    chat->Show();
    Click(("Emo" + std::to_string(i + 1)).c_str());
  }
  EXPECT_EQ(controller.Emos, (std::vector<int>{0, 1, 2, 3, 4}));
  // Six message presses and five emote presses make 11; opening the panel adds no click sound.
  EXPECT_EQ(sound.Count(ESfx::SfxButton), 11);
  engine->Advance(0.5f);
  EXPECT_FALSE(Open());

  // The chat button toggles; a second press while open closes it.
  chat->TogglePanel();
  engine->Advance(0.5f);
  chat->TogglePanel();
  engine->Advance(0.5f);
  EXPECT_FALSE(Open());
}

TEST_F(ChatTest, TheTextFieldSendsItsTrimmedTextAndIsEmptied) {
  chat->Show();
  host::InputField* field = chat->Textbox->GetInputField();
  ASSERT_NE(field, nullptr);
  host::FocusInputField(chat->Textbox);
  engine->InputText("  hi \t");
  engine->InputKey(host::Key::Enter);
  engine->Frame(1.0f / 60);
  ASSERT_EQ(controller.Chats.size(), 1u);
  EXPECT_EQ(controller.Chats[0], "hi");
  EXPECT_EQ(field->Text, "");

  struct Case {
    const char* input;
    const char* sent;  // nullptr: nothing sent
  } cases[] = {{"   ", nullptr}, {"", nullptr}, {"a b", "a b"}, {"\n ok\r\n", "ok"}};
  // Whitespace is trimmed at both ends but kept inside, and text that trims to nothing is not
  // sent. The field is emptied in every case.
  for (const auto& c : cases) {
    controller.Chats.clear();
    field->Text = c.input;
    chat->LockInput(field->Text);
    EXPECT_EQ(field->Text, "") << c.input;
    if (c.sent) {
      ASSERT_EQ(controller.Chats.size(), 1u) << c.input;
      EXPECT_EQ(controller.Chats[0], c.sent);
    } else {
      EXPECT_TRUE(controller.Chats.empty()) << c.input;
    }
  }
}

TEST_F(ChatTest, OfflineAMessageShowsAtOnceOnTheLocalPanelOnlineItIsOnlySent) {
  std::vector<std::string> sent;
  std::vector<int> sentEmos;
  auto send = [&](const std::string& t) { sent.push_back(t); };
  auto sendEmo = [&](int e) { sentEmos.push_back(e); };

  for (EPoolMode offline : {EPoolMode::Single1, EPoolMode::Single2, EPoolMode::Training}) {
    // Hides the bubble left by the previous mode, so each mode has to show it again by itself.
    panel0->HideChat();
    DeliverChat(offline, panel0, "Wow", send);
    EXPECT_TRUE(panel0->PanelChat->ActiveSelf());
    EXPECT_EQ(Text(panel0->ChatText), "Wow");
    DeliverEmo(offline, panel0, 3, sendEmo);
    EXPECT_TRUE(panel0->PanelEmo->ActiveSelf());
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(sentEmos.empty());
  // Offline messages belong to the local player's panel, so the other panel must stay untouched.
  EXPECT_FALSE(panel1->PanelChat->ActiveSelf());

  panel0->HideChat();
  panel0->HideEmo();
  DeliverChat(EPoolMode::Online, panel0, "Wow", send);
  DeliverEmo(EPoolMode::Online, panel0, 1, sendEmo);
  // Online, the local panel stays hidden and the text and emote go only to the callbacks.
  EXPECT_FALSE(panel0->PanelChat->ActiveSelf());
  EXPECT_FALSE(panel0->PanelEmo->ActiveSelf());
  EXPECT_EQ(sent, (std::vector<std::string>{"Wow"}));
  EXPECT_EQ(sentEmos, (std::vector<int>{1}));

  // No match screen: the panel's sends are dropped without harm.
  controllerLink.Reset();
  chat->Show();
  chat->OnChat3();
  chat->OnEmo1();
  engine->Advance(0.5f);
  // The panel closes after a press even when there is no controller to receive it.
  EXPECT_FALSE(Open());
}

}  // namespace
