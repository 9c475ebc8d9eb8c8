// The sound manager through the headless back end: effects with their volumes, the music source,
// vibration, the stored settings across scene loads and restarts, and the single instance.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/args.h"
#include "app/sound_manager.h"
#include "app/start_scene.h"
#include "host/host.h"
#include "support/temp_env.h"

namespace {

// A quiet log and a fresh in-memory store for every test.
class SoundManagerTest : public ::testing::Test {
 protected:
  // The settings store is process-wide and the manager takes its volumes from it on creation, so a
  // test that needs other stored values must install its own store before it creates the manager.
  void SetUp() override {
    host::SetLogToStderr(false);
    host::InstallSettings(std::make_unique<host::SettingsStore>());
  }
  // Each engine is a local of the test body and is gone by now. Replacing the store here keeps a
  // file-backed one from reaching the next test.
  void TearDown() override {
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    host::SetLogToStderr(true);
  }
  // Needs no scene, as the object hangs under the persistent world. Callers read Instance and the
  // volumes straight after this returns, with no frame in between, so the manager must be fully
  // set up inside AddComponent.
  static SoundManager& Create(host::Engine& engine, const char* name = "SoundManager") {
    return engine.PersistentWorld().AddChild(name).AddComponent<SoundManager>();
  }
};

TEST_F(SoundManagerTest, FreshInstallPlaysAtHalfVolumeWithVibrationOn) {
  host::Engine engine;
  auto* hb = engine.Headless();
  auto& sm = Create(engine);
  EXPECT_EQ(SoundManager::Instance, &sm);
  EXPECT_EQ(model::ISoundManager::Instance, &sm);
  EXPECT_FLOAT_EQ(sm.MusicVolume, 0.5f);
  EXPECT_FLOAT_EQ(sm.SoundVolume, 0.5f);
  EXPECT_EQ(sm.VibrateVolume, 1);

  sm.PlaySoundButton();
  sm.PlayMusic(0);
  sm.Vibrate();
  ASSERT_EQ(hb->Clips.size(), 1u);
  EXPECT_EQ(hb->Clips[0].Clip, "SfxButton");
  EXPECT_FLOAT_EQ(hb->Clips[0].Volume, 0.5f);
  EXPECT_EQ(hb->Music.Clip, "SfxMusicHome");
  EXPECT_FLOAT_EQ(hb->Music.Volume, 0.5f);
  EXPECT_TRUE(hb->Music.Loop);
  EXPECT_TRUE(hb->Music.Playing);
  EXPECT_EQ(hb->Vibrations, 1);
  // Reading the defaults writes nothing: the file of a fresh install stays as it was.
  EXPECT_FALSE(host::Settings().HasKey("VolumeMusic"));
  EXPECT_FALSE(host::Settings().HasKey("Vibrate"));
}

TEST_F(SoundManagerTest, EffectVolumeIsSoundVolumeTimesAFactorCappedAtOne) {
  host::Engine engine;
  auto* hb = engine.Headless();
  auto& sm = Create(engine);
  sm.SetVolumeSound(0.8f);
  struct Case {
    double factor;
    float expected;
  } cases[] = {
      {1.0, 0.8f},
      {0.5, 0.4f},
      {0.0, 0.0f},
      {1.7, 0.8f},  // a hard impact is no louder than the clip
      {1e9, 0.8f},
      {-0.3, 0.0f},
      {std::numeric_limits<double>::quiet_NaN(), 0.0f},
      {std::numeric_limits<double>::infinity(), 0.0f},
  };
  for (const auto& c : cases) {
    // The back end's list grows with each effect, so it is emptied to make Clips[0] belong to this
    // case. The size check also shows that an effect at volume 0 still reaches the back end.
    hb->Clips.clear();
    sm.PlaySingle(ESfx::SfxBall, c.factor);
    ASSERT_EQ(hb->Clips.size(), 1u) << c.factor;
    EXPECT_EQ(hb->Clips[0].Clip, "SfxBall");
    EXPECT_NEAR(hb->Clips[0].Volume, c.expected, 1e-6) << c.factor;
  }
}

TEST_F(SoundManagerTest, EveryRosterEntryPlaysUnderItsOwnNameAndAnUnsetClipIsSilent) {
  host::Engine engine;
  auto* hb = engine.Headless();
  auto& sm = Create(engine);
  // The order must match the numeric values of ESfx, since the loop below casts the index to the
  // enum. A new effect needs its name at the same position here.
  const char* names[] = {"SfxBall",      "SfxCushion",   "SfxCueWeak",   "SfxCueStrong",
                         "SfxPocket",    "SfxRack",      "SfxRunner",    "SfxButton",
                         "SfxTurn",      "SfxButtonBack", "SfxPopup",    "SfxMusicHome",
                         "SfxMusicLobby", "SfxMatching", "SfxMatchFound", "SfxCoin",
                         "SfxWin",       "SfxLose",      "SfxShootNice", "SfxShootFoul",
                         "SfxClock"};
  // Stops the test before names[i] could be read past its end if the roster and this list differ
  // in length.
  ASSERT_EQ(std::size(names), static_cast<std::size_t>(SoundManager::CLIP_COUNT));
  for (int i = 0; i < SoundManager::CLIP_COUNT; ++i) {
    auto clip = static_cast<ESfx>(i);
    EXPECT_EQ(SoundManager::ClipName(clip), names[i]);
    sm.PlaySingle(clip);
  }
  ASSERT_EQ(hb->Clips.size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(hb->Clips[i].Clip, names[i]);
  EXPECT_EQ(SoundManager::ClipName(static_cast<ESfx>(99)), "");

  hb->Clips.clear();
  // An empty string in the manager's own Clips table is what makes a clip unset. PlaySingle then
  // sends nothing to the back end, just as it does for 99, which lies outside the roster of 21 (0
  // to 20).
  sm.Clips[static_cast<int>(ESfx::SfxCoin)].clear();
  sm.PlaySingle(ESfx::SfxCoin);
  sm.PlaySingle(static_cast<ESfx>(99));
  EXPECT_TRUE(hb->Clips.empty());
  sm.Clips[static_cast<int>(ESfx::SfxMatching)].clear();
  sm.PlayMusic(1);  // stops what played, then has nothing to loop
  EXPECT_FALSE(hb->Music.Playing);
}

TEST_F(SoundManagerTest, MusicSwitchesBetweenHomeAndMatchmakingAndStops) {
  host::Engine engine;
  auto* hb = engine.Headless();
  auto& sm = Create(engine);
  sm.PlayMusic(0);
  sm.PlayMusic(1);
  sm.PlayMusic(-4);  // any non-zero type is the matchmaking music
  // Three starts for three calls: asking for the track that already plays starts it again instead
  // of being ignored.
  ASSERT_EQ(hb->MusicStarts.size(), 3u);
  EXPECT_EQ(hb->MusicStarts[0].Clip, "SfxMusicHome");
  EXPECT_EQ(hb->MusicStarts[1].Clip, "SfxMatching");
  EXPECT_EQ(hb->MusicStarts[2].Clip, "SfxMatching");
  sm.SetVolumeMusic(0.2f);  // the playing track follows at once
  EXPECT_FLOAT_EQ(hb->Music.Volume, 0.2f);
  // The fallback of -1 lies outside the volume range, so a key that was never written could not
  // pass for a stored value.
  EXPECT_FLOAT_EQ(host::Settings().GetFloat("VolumeMusic", -1), 0.2f);
  sm.StopMusic();
  EXPECT_FALSE(hb->Music.Playing);
  EXPECT_FALSE(host::GetMusicState().Playing);
}

TEST_F(SoundManagerTest, VibrationOffDoesNothingAndSwitchingItOnVibratesAgain) {
  host::Engine engine;
  auto* hb = engine.Headless();
  auto& sm = Create(engine);
  sm.SetVibrate(0);
  sm.Vibrate();
  sm.Vibrate();
  EXPECT_EQ(hb->Vibrations, 0);
  EXPECT_EQ(host::Settings().GetInt("Vibrate", -1), 0);
  sm.SetVibrate(1);
  sm.Vibrate();
  // Exactly one: the two calls made while vibration was off were dropped, not saved up.
  EXPECT_EQ(hb->Vibrations, 1);
  EXPECT_EQ(host::Settings().GetInt("Vibrate", -1), 1);
}

// A home scene that starts its music on entry and a matchmaking scene that starts the other one,
// as the screens do; the sound manager comes from the start scene and survives both loads.
void RegisterMusicScenes(host::Engine& engine) {
  // Goes through the model interface, as code that does not know the concrete manager would, and
  // does nothing when no manager exists.
  struct MusicOnEntry : host::Component {
    explicit MusicOnEntry(int type) : Type(type) {}
    void Start() override {
      if (model::ISoundManager::Instance) model::ISoundManager::Instance->PlayMusic(Type);
    }
    int Type;
  };
  // Unlike Create, this puts the manager in the start scene's world and not in the persistent one,
  // so the tests built on it depend on the manager outliving its scene.
  engine.RegisterScene("Start", {{}, [](host::Scene& s) {
                                   s.World().AddChild("SoundManager").AddComponent<SoundManager>();
                                 }});
  engine.RegisterScene("Home", {{}, [](host::Scene& s) {
                                  s.Canvas().AddChild("Home").AddComponent<MusicOnEntry>(0);
                                }});
  engine.RegisterScene("Matching", {{}, [](host::Scene& s) {
                                      s.Canvas().AddChild("Matching").AddComponent<MusicOnEntry>(1);
                                    }});
}

// Registers the music scenes, enters the start scene and goes on to Home; false when the start
// scene would not start.
bool StartAtHome(host::Engine& engine) {
  // The scenes must be registered before Start can find one by name. The short Advance after
  // LoadScene gives Home the time to load and run its Start, so callers find its music already
  // started.
  RegisterMusicScenes(engine);
  if (!engine.Start("Start")) return false;
  engine.LoadScene("Home");
  engine.Advance(0.1f);
  return true;
}

TEST_F(SoundManagerTest, MusicSwitchedOffStaysSilentAcrossScreensAndRestarts) {
  // Declared ahead of both engines so that the directory outlasts them and the second store still
  // finds the file.
  const testsupport::TempDir dir("rackmoor-sound");
  auto file = dir.File("settings.json");
  host::InstallSettings(std::make_unique<host::SettingsStore>(file));
  {
    // The inner block ends this engine before the restart. Its manager goes with it and clears
    // both Instance pointers; otherwise the next manager would be a second instance and destroy
    // itself.
    host::Engine engine;
    auto* hb = engine.Headless();
    ASSERT_TRUE(StartAtHome(engine));
    ASSERT_NE(SoundManager::Instance, nullptr);
    EXPECT_FLOAT_EQ(hb->Music.Volume, 0.5f);
    SoundManager::Instance->SetVolumeMusic(0);  // the settings popup's "music off"
    SoundManager::Instance->SetVolumeSound(0.25f);
    SoundManager::Instance->SetVibrate(0);
    EXPECT_FLOAT_EQ(hb->Music.Volume, 0);
    // Drops the start made on first entering Home, so the two counted below are those of Matching
    // and the return to Home.
    hb->MusicStarts.clear();
    engine.LoadScene("Matching");
    engine.Advance(0.1f);
    engine.LoadScene("Home");
    engine.Advance(0.1f);
    ASSERT_NE(SoundManager::Instance, nullptr);
    ASSERT_EQ(hb->MusicStarts.size(), 2u);
    // Music that is off is still started on each screen, only at volume 0, which is why raising
    // the volume can bring it back at once.
    for (const auto& m : hb->MusicStarts) EXPECT_FLOAT_EQ(m.Volume, 0) << m.Clip;
  }
  EXPECT_EQ(SoundManager::Instance, nullptr);
  EXPECT_EQ(model::ISoundManager::Instance, nullptr);

  // A restart reads the same file.
  host::InstallSettings(std::make_unique<host::SettingsStore>(file));
  host::Engine engine;
  auto* hb = engine.Headless();
  ASSERT_TRUE(StartAtHome(engine));
  ASSERT_NE(SoundManager::Instance, nullptr);
  EXPECT_FLOAT_EQ(SoundManager::Instance->MusicVolume, 0);
  EXPECT_FLOAT_EQ(SoundManager::Instance->SoundVolume, 0.25f);
  EXPECT_EQ(SoundManager::Instance->VibrateVolume, 0);
  // Only Home starts music. Its volume is already 0 at that start, so the stored value was loaded
  // before the first track began.
  ASSERT_EQ(hb->MusicStarts.size(), 1u);
  EXPECT_EQ(hb->MusicStarts[0].Clip, "SfxMusicHome");
  EXPECT_FLOAT_EQ(hb->MusicStarts[0].Volume, 0);
  SoundManager::Instance->Vibrate();
  EXPECT_EQ(hb->Vibrations, 0);
}

// Numbers are clamped to 0..1, so 7 becomes 1 and -2 becomes 0. A string or null falls back to the
// default of 0.5, and the whole number 1 is accepted as a volume.
TEST_F(SoundManagerTest, StoredValuesOutOfRangeOrOfTheWrongTypeAreBroughtIntoRange) {
  struct Case {
    const char* json;
    float music, sound;
  } cases[] = {
      {R"({"VolumeMusic": 7, "VolumeSound": -2})", 1.0f, 0.0f},
      {R"({"VolumeMusic": "loud", "VolumeSound": null})", 0.5f, 0.5f},
      {R"({"VolumeMusic": 1, "VolumeSound": 0.3})", 1.0f, 0.3f},
  };
  for (const auto& c : cases) {
    const testsupport::TempDir dir("rackmoor-sound");
    auto file = dir.File("settings.json");
    {
      // Written as raw text because the bad values have to be in the file itself. It is closed
      // before the store opens it.
      std::FILE* f = std::fopen(file.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(c.json, f);
      std::fclose(f);
    }
    host::InstallSettings(std::make_unique<host::SettingsStore>(file));
    host::Engine engine;
    auto& sm = Create(engine);
    EXPECT_FLOAT_EQ(sm.MusicVolume, c.music) << c.json;
    EXPECT_FLOAT_EQ(sm.SoundVolume, c.sound) << c.json;
  }
}

// The second manager marks its object destroyed during creation, but the reference stays usable
// until the next frame, so it is checked before Frame and not touched afterwards.
TEST_F(SoundManagerTest, ASecondInstanceDestroysItsOwnObjectAndTheFirstStays) {
  host::Engine engine;
  auto& first = Create(engine, "First");
  auto& second = Create(engine, "Second");
  EXPECT_EQ(SoundManager::Instance, &first);
  EXPECT_EQ(model::ISoundManager::Instance, &first);
  EXPECT_TRUE(second.GetObject().IsDestroyed());
  engine.Frame(1.0f / 60);
  // Checked again after the frame because the second manager's removal must not clear pointers
  // that belong to the first.
  EXPECT_EQ(SoundManager::Instance, &first);
  EXPECT_EQ(model::ISoundManager::Instance, &first);
  first.GetObject().Destroy();
  engine.Frame(1.0f / 60);
  EXPECT_EQ(SoundManager::Instance, nullptr);
  EXPECT_EQ(model::ISoundManager::Instance, nullptr);
}

TEST_F(SoundManagerTest, TheGamesStartSceneCreatesItAndItSurvivesTheLoadOfHome) {
  host::Engine engine;
  app::Options options;
  app::RegisterScenes(engine, options);
  ASSERT_TRUE(engine.Start(app::kStartScene));
  // Kept as a raw pointer so that the comparison after the load proves it is the same manager, not
  // a new one made by Home.
  auto* sm = SoundManager::Instance.Get();
  ASSERT_NE(sm, nullptr);
  // Home follows a sign-in; without a server the test loads it directly.
  engine.LoadScene("Home");
  engine.Advance(1.0f);
  ASSERT_NE(engine.ActiveScene(), nullptr);
  EXPECT_EQ(engine.ActiveScene()->Name(), "Home");
  EXPECT_EQ(SoundManager::Instance, sm);
  EXPECT_EQ(model::ISoundManager::Instance, sm);
}

}  // namespace
