// The one registration helper: a slot is held while its registration lives, emptied when it goes,
// and a second live registration is a fault that names the slot instead of "first one wins".
#include <gtest/gtest.h>

#include <memory>

#include "core/link.h"

namespace linktest {

struct IScreen {
  virtual ~IScreen() = default;
  virtual int Id() const = 0;
  static inline core::Slot<IScreen> Instance;
};

struct Screen final : IScreen {
  explicit Screen(int id) : id_(id) { link.Register(this); }
  int Id() const override { return id_; }
  int id_;
  core::Registration<IScreen> link;
};

TEST(Link, HeldWhileAliveAndEmptiedOnDestruction) {
  EXPECT_EQ(IScreen::Instance.Get(), nullptr);
  {
    Screen a(1);
    ASSERT_EQ(IScreen::Instance.Get(), &a);
    EXPECT_EQ(IScreen::Instance->Id(), 1);
    a.link.Register(&a);  // the same one again: harmless
    EXPECT_TRUE(a.link.Holds());
  }
  EXPECT_EQ(IScreen::Instance.Get(), nullptr);
  // After the first is gone a new one registers normally.
  Screen b(2);
  EXPECT_EQ(IScreen::Instance->Id(), 2);
  b.link.Reset();
  EXPECT_EQ(IScreen::Instance.Get(), nullptr);
  EXPECT_FALSE(b.link.Holds());
}

TEST(Link, TryRegisterRefusesWhileAnotherIsAliveAndChangesNothing) {
  Screen a(1);
  struct Late final : IScreen {
    int Id() const override { return 9; }
  } late;
  core::Registration<IScreen> second;
  EXPECT_FALSE(second.TryRegister(&late));
  EXPECT_EQ(IScreen::Instance.Get(), &a);
  second.Reset();  // holds nothing: leaves the slot alone
  EXPECT_EQ(IScreen::Instance.Get(), &a);
}

TEST(LinkDeathTest, ASecondLiveRegistrationIsAFaultNamingTheSlot) {
  Screen a(1);
  EXPECT_DEATH({ Screen b(2); }, "linktest::IScreen::Instance registered twice");
}

}  // namespace linktest
