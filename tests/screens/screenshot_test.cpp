// The home screen, the shop, the profile and the result popup rendered by the SDL back end with
// seeded data, each checked for what makes it that screen. The pictures are kept under the build
// folder (screenshots/) for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/game_assets.h"
#include "host/host.h"
#include "host/sdl/sdl_backend.h"
#include "model/global.h"
#include "model/lobby.h"
#include "popups/match_popups.h"
#include "popups/popup_manager.h"
#include "screens/home_screen.h"
#include "screens/profile_popups.h"
#include "screens/shop_popup.h"
#include "support/png_read.h"

namespace {

using testsupport::Rgb;

constexpr int kFrames = 50;

CLobbyClient User(int id, const std::string& name, int elo, const std::string& country) {
  CLobbyClient u;
  u.AccountId = id;
  u.ClientId = 100 + id;
  u.RealName = name;
  u.Elo = elo;
  u.CountryCode = country;
  u.AvatarId = id;
  return u;
}

void Seed() {
  CGlobal::ResetToDefaults();
  CGlobal::IsPopupFB = true;  // the screenshots show the screens, not the start-up prompt
  CLobby& l = CLobby::Instance();
  l = CLobby();
  l.Me = User(3, "Mara Lindqvist-Oyelaran the Unbeatable", 1240, "SE");
  l.Me.Gold = 1254300;
  l.Me.FbAccount = 1;
  l.Me.Win = 57;
  l.Me.Lost = 31;
  l.Me.Total = 88;
  l.Me.WinNow = 7;
  l.Me.LostNow = 2;
  l.Me.TotalNow = 9;
  l.Me.EloNow = 1240;
  l.Me.EloLast = 1185;
  l.Me.Followers = 42;
  l.Me.CueInfo = {12, "Nightfall", 7, 6, 5, 4, true, true, 4000};
  l.NumNewMail = 2;
  l.NumNewQuest = 5;
  CLobbyGame g;
  g.TableId = 41;
  g.CountViewer = 17;
  g.ClientList = {User(5, "Kenji", 1530, "JP"), User(8, "Ana Beatriz Fonseca da Silva", 1490, "BR")};
  l.LobbyGameList = {g};
  const char* names[] = {"Oak Classic", "Ember", "Glacier", "Nightfall", "Sovereign", "Thunderclap Extraordinaire"};
  for (int i = 0; i < 6; ++i) {
    CCueInfo c{i + 1, names[i], 2 + i, 3 + i / 2, 1 + i, 4, i < 3, i == 2, i == 0 ? 0.0 : 500.0 * i * i};
    l.CueList.push_back(c);
  }
}

// Renders the home scene, runs `prepare` once it is built and writes the picture.
std::filesystem::path Render(const std::string& name, const std::function<void()>& prepare) {
  std::filesystem::path dir = std::filesystem::path(RACKMOOR_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  std::filesystem::path file = dir / (name + ".png");
  std::filesystem::remove(file);
  host::sdl::SdlOptions so;
  so.ScreenshotFile = file.string();
  so.ScreenshotFrames = kFrames;
  so.Audio = false;
  auto backend = host::sdl::MakeSdlBackend(so);
  if (!backend) return {};
  Seed();
  host::Engine engine({}, std::move(backend));
  engine.SetAssets(app::MakeGameAssets());
  engine.RegisterScene("Start", {{}, [](host::Scene& s) { PopupManager::Create(s.Canvas()); }});
  engine.RegisterScene("Home", {{}, screens::BuildHome});
  if (!engine.Start("Start")) return {};
  engine.Frame(1.0f / 60);
  host::LoadScene("Home");
  engine.Advance(3.0f / 60);
  screens::HomeController::Instance->UpdateHotGame();
  if (prepare) prepare();
  engine.Advance(static_cast<float>(kFrames) / 60);
  return file;
}

struct Shot : testsupport::PngImage {
  using PngImage::PngImage;
  // Design pixels with the origin at the centre and y up, as the screens place things.
  Rgb At(int x, int y) const { return PixelAt(640 + x, 360 - y); }
};

bool Greenish(Rgb c) { return c.g > c.r + 40 && c.g > c.b + 20; }
bool Goldish(Rgb c) { return c.r > 150 && c.g > 100 && c.b < c.g - 40; }

TEST(ScreensScreenshot, HomeShowsTheCardTheMenusTheFeaturedMatchAndTheBar) {
  auto file = Render("home", {});
  ASSERT_FALSE(file.empty()) << "no SDL";
  Shot shot(file);
  ASSERT_TRUE(shot.IsSize(1280, 720));
  EXPECT_TRUE(Greenish(shot.At(330, 170))) << "play online button";
  EXPECT_TRUE(Goldish(shot.At(70, 318))) << "gold coin";
  EXPECT_TRUE(Greenish(shot.At(-300 + 310 - 90, -50 - 52))) << "the featured match's watch button";
  const Rgb badge = shot.At(-174 + 60 - 1, -300 + 28);  // the quest badge (red)
  EXPECT_GT(badge.r, badge.g + 60);
}

TEST(ScreensScreenshot, ShopListsTheCuesWithPricesAndButtons) {
  auto file = Render("shop", [] { screens::HomeController::Instance->ShowPopupShop(0); });
  ASSERT_FALSE(file.empty());
  Shot shot(file);
  ASSERT_TRUE(shot.IsSize(1280, 720));
  // The cue tab is selected (gold); the first row shows its cue (light wood) and a blue "Use" button.
  EXPECT_TRUE(Goldish(shot.At(-390, 250)));
  EXPECT_GT(shot.At(-50, -50 + 280 - 100 + 12).r, 180);
  const Rgb use = shot.At(390, -50 + 280 - 100 - 40);
  EXPECT_GT(use.b, use.r + 60);
}

TEST(ScreensScreenshot, ProfileShowsTheStatisticsAndTheCue) {
  auto file = Render("profile", [] { screens::HomeController::Instance->ShowProfileInfo(0); });
  ASSERT_FALSE(file.empty());
  Shot shot(file);
  ASSERT_TRUE(shot.IsSize(1280, 720));
  EXPECT_TRUE(Goldish(shot.At(-130, 230))) << "profile tab selected";
  // The selected cue is drawn under the card.
  EXPECT_GT(shot.At(-140, -40 - 140).r, 150);
}

TEST(ScreensScreenshot, ResultPopupShowsTheWinnerBadge) {
  auto file = Render("result", [] {
    host::Object& canvas = host::ActiveScene()->Canvas();
    PopupResultController& r = PopupResultController::Create(canvas);
    r.SetPlayers("Mara  3", "Kenji  1");
    r.Show(true, false);
    r.ShowButtons();
  });
  ASSERT_FALSE(file.empty());
  Shot shot(file);
  ASSERT_TRUE(shot.IsSize(1280, 720));
  int gold = 0;
  for (int y = -200; y <= 200; y += 10)
    for (int x = -300; x <= 300; x += 10) gold += Goldish(shot.At(x, y)) ? 1 : 0;
  EXPECT_GT(gold, 20) << "the winner badge and glow";
}

}  // namespace
