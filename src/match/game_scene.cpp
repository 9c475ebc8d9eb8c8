/*
 * Builds the pool match scene as one tree of objects and registers it with the engine under the
 * name "Game". The build loads the table layout first and stops at an error label if that fails;
 * otherwise it adds the table, cue, guide and press surface to the world, then the controls,
 * panels and popups to the canvas. The parts are joined by plain pointers, so each one is created
 * before the lines that hand its address to others. The game controller comes near the end,
 * because it is given nearly everything built before it, and the button callbacks lead back into
 * it or into the drill editor. Smaller z values lie nearer the viewer.
 */
#include "match/game_scene.h"

#include <optional>
#include <vector>

#include "controls/cue.h"
#include "controls/cue_config.h"
#include "controls/cue_controller.h"
#include "controls/force_controller.h"
#include "controls/spin_controller.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/object.h"
#include "host/scene.h"
#include "host/tween.h"
#include "match/camera_manager.h"
#include "match/drill.h"
#include "match/drill_editor.h"
#include "match/game_controller.h"
#include "match/game_screens.h"
#include "match/guide_view.h"
#include "match/matching_controller.h"
#include "match/pictures.h"
#include "match/player_options.h"
#include "match/player_controller.h"
#include "match/pool_table.h"
#include "match/replay.h"
#include "model/global.h"
#include "popups/match_popups.h"
#include "physics/table_layout.h"

#ifndef RACKMOOR_DATA_DIR
// Fallback for builds that define no data directory; a value set by the build wins. It is a
// relative path, unlike a directory the build may choose to give in full.
#define RACKMOOR_DATA_DIR "data"
#endif

namespace match {

namespace pic = pictures;

namespace {

// Canvas layout, design pixels from the screen centre. The table fills the screen's width; the
// controls sit on the margins and the rails' corners.
constexpr host::Vec2 kForceBarAt{-612, 133};
constexpr host::Vec2 kSpinButtonAt{592, 292};
constexpr float kSpinButtonScale = 0.8f;
// Left-handed, the spin button moves to the left edge, below the back button that holds that corner.
constexpr host::Vec2 kSpinButtonLeftAt{-592, 236};
constexpr host::Vec2 kBackAt{-604, 322};
constexpr host::Vec2 kTrainingAt{-560, -324};
// Training buttons are 240 wide at scale 0.5, so 120 on the canvas; a step of 130 leaves a gap of
// 10 between neighbours. Change the step together with that width or scale.
constexpr float kTrainingStep = 130;  // between the training panel's buttons
// The two player panels on the top margin, either side of the middle; the back button keeps the
// corner.
constexpr host::Vec2 kPlayer1At{-540, 318};
constexpr host::Vec2 kPlayer2At{540, 318};
constexpr float kPlayerScale = 0.6f;
constexpr host::Vec2 kTutorialAt{0, -318};

// The size is in the object's own units, before any scale set on it or its parents. The position
// includes z, which callers use to stack pictures within one parent.
host::Object& AddCanvasPicture(host::Object& parent, const std::string& name, const std::string& resource,
                               host::Vec2 size, host::Vec3 at = {}) {
  host::Object& o = parent.AddChild(name);
  o.AddPicture(resource).Size = size;
  o.Position = at;
  return o;
}

host::Object& AddLabel(host::Object& parent, const std::string& name, const std::string& text, float size,
                       host::Vec3 at = {}) {
  host::Object& o = parent.AddChild(name);
  o.AddLabel(text).FontSize = size;
  o.Position = at;
  return o;
}

// Left-handed play puts the power bar and the spin button on the other side of the screen.
float Side(bool leftHanded) { return leftHanded ? -1.0f : 1.0f; }

// Builds the bar hidden and hands the controller its parts. The caller must still set ObjectCue
// and ObjectTable, which do not exist as far as this function knows.
ForceController& BuildForceBar(host::Object& canvas, bool leftHanded) {
  host::Object& bar = canvas.AddChild("ForceBar");
  // Scales the bar so that the knob's full travel in local units spans kMaxDistance units on the
  // canvas. A drag measured on the canvas and the knob drawn under the finger therefore cover the
  // same length; a different scale would make them drift apart.
  const float k = static_cast<float>(controls::kMaxDistance) / controls::kPowerBarTravel;
  // Only x is mirrored: the bar sits at -612 for right-handed play and at 612 for left-handed
  // play, at the same height of 133.
  bar.Position = {kForceBarAt.x * Side(leftHanded), kForceBarAt.y, 0};
  bar.Scale = {k, k};
  // In local units the press area runs from x -48 to 48 and from y -400 to 30, so it takes in the
  // caption at y 20 as well as the travel below it.
  bar.HitArea = host::Rect{-48, -400, 96, 430};

  host::Object& frame = AddCanvasPicture(bar, "Frame", "UI/power_frame", {64, 380}, {0, 0, 0.3f});
  frame.GetPicture()->Pivot = {0.5f, 1.0f};
  auto& force = bar.AddComponent<ForceController>();
  for (int i = 0; i < 3; ++i) {
    // Centres each segment in its third of the travel: the centres lie 1/6, 3/6 and 5/6 of the
    // travel below the top for i of 0, 1 and 2.
    const float y = controls::kPowerBarTop - controls::kPowerBarTravel * (static_cast<float>(i) + 0.5f) / 3.0f;
    host::Object& seg = AddCanvasPicture(bar, "Bar" + std::to_string(i), "UI/power_segment_" + std::to_string(i),
                                         {40, 108}, {0, y, 0.2f});
    force.BarList[static_cast<std::size_t>(i)] = &seg;
  }
  force.ObjectPower = &AddCanvasPicture(bar, "Power", "UI/power_knob", {76, 40}, {0, controls::kPowerBarTop, 0.1f});
  force.Play = &AddLabel(bar, "Play", "POWER", 17, {0, 20, 0});
  // Shares its place with the POWER caption, so the two must not be shown together; this one
  // starts off.
  force.Tutorial = &AddLabel(bar, "Tutorial", "PULL", 17, {0, 20, 0});
  force.Tutorial->SetActive(false);

  auto& tween = bar.AddComponent<host::UiTween>();
  tween.AnimateScale = false;
  tween.Duration = 0.2f;
  tween.OpenEase = host::Ease::OutCubic;
  tween.DeactivateWhenClosed = true;
  ForceController* f = &force;
  // State 0 is the end of opening, so the controller hears that the bar is shown only after the
  // slide is over. The lambda keeps a plain pointer, which works because the tween and the
  // controller sit on the same object.
  tween.OnFinished = [f](int state) {
    if (state == 0) f->OnShow();
  };
  force.TweenForceBar = &tween;
  // Comes after the segments and the knob are attached, so the bar starts out at zero power.
  force.UpdateObjectPower(0.0);
  bar.SetActive(false);
  return force;
}

// Builds a small button and a separate enlarged panel. The SpinController sits on the panel's
// overlay, but the button lies outside it, because the overlay starts inactive and something still
// visible has to open it.
SpinController& BuildSpin(host::Object& canvas, bool leftHanded) {
  // The cue-ball button with the small marker; its ball face is centred on the marker's rest point.
  host::Object& button = canvas.AddChild("SpinButton");
  const host::Vec2 at = leftHanded ? kSpinButtonLeftAt : kSpinButtonAt;
  button.Position = {at.x, at.y, 0};
  button.Scale = {kSpinButtonScale, kSpinButtonScale};
  const auto cx = static_cast<float>(controls::kSmallSpinCentreX), cy = static_cast<float>(controls::kSmallSpinCentreY);
  AddCanvasPicture(button, "Face", "UI/spin_button", {80, 80}, {cx, cy, 0.1f});
  host::Object& small = AddCanvasPicture(button, "PointerSmall", "UI/spin_marker_small", {14, 14}, {cx, cy, 0});
  // Centred on the marker's rest point rather than the object's origin, so the press area matches
  // the ball face. At the button's scale of 0.8 the 80 units cover 64 on the canvas.
  button.HitArea = host::Rect{cx - 40, cy - 40, 80, 80};

  // The enlarged panel over a dimmed screen; the dimmed area takes every press while it is open.
  host::Object& overlay = canvas.AddChild("SpinPanel");
  // In front of the labels at -5 and the tutorial finger at -6, yet behind the popups at -30,
  // which can still cover an open spin panel.
  overlay.Position = {0, 0, -10};
  host::Picture& dim = overlay.AddPicture();
  dim.Size = {1280, 720};
  dim.Tint = {0, 0, 0, 0.45f};
  overlay.HitArea = host::Rect{-640, -360, 1280, 720};
  auto& dimTween = overlay.AddComponent<host::UiTween>();
  dimTween.AnimateScale = false;
  dimTween.Duration = 0.2f;
  dimTween.DeactivateWhenClosed = true;

  host::Object& panel = AddCanvasPicture(overlay, "Panel", "UI/spin_panel", {320, 320}, {0, 0, -0.1f});
  host::Object& pointer = AddCanvasPicture(panel, "Pointer", "UI/spin_marker", {40, 40}, {0, 0, -0.1f});
  // Stays hidden until the panel's own opening tween ends and calls ShowPointer, so the marker
  // does not appear on a panel that is still growing.
  pointer.SetActive(false);
  auto& panelTween = panel.AddComponent<host::UiTween>();
  panelTween.Duration = 0.2f;

  auto& spin = overlay.AddComponent<SpinController>();
  spin.Pointer = &pointer;
  spin.PointerSmall = &small;
  spin.TweenSpinShow = &dimTween;
  spin.TweenSpinShowPanel = &panelTween;
  SpinController* s = &spin;
  panelTween.OnFinished = [s](int state) {
    if (state == 0) s->ShowPointer();
  };
  button.AddButton([s] { s->ShowPanelSpin(); });
  // Needs both markers assigned above, and runs before the overlay is switched off.
  spin.Reset();
  overlay.SetActive(false);
  return spin;
}

// Puts the detailed reason in the log and a general sentence on the screen.
void BuildMissingTable(host::Scene& scene, const std::string& error) {
  host::Log("Game: " + error);
  AddLabel(scene.Canvas(), "Error", "The table data could not be read.", 32);
}

}  // namespace

// Expects a fresh scene, since it adds every object anew and looks for no existing ones.
void BuildGameScene(host::Scene& scene, const GameSceneOptions& options) {
  const std::string path =
      options.TableLayoutPath.empty() ? DefaultTableLayoutPath(RACKMOOR_DATA_DIR) : options.TableLayoutPath;
  const TableLayoutResult layout = LoadTableLayout(path);
  // Leaves before any game object is added and before a pending replay is taken.
  if (!layout.Ok) {
    BuildMissingTable(scene, layout.Error);
    return;
  }
  RegisterTextFxAnimations();
  host::Object& world = scene.World();
  host::Object& canvas = scene.Canvas();

  world.AddChild("Camera").AddComponent<CameraManager>(scene.Camera());

  // A replay brings its record: one shot for the table's own set-up, or a whole frame to play.
  std::optional<ReplayLoad> replay;
  // Outside replay mode the optional stays empty, and the table below then receives an empty shot
  // record.
  if (CGlobal::PoolMode == EPoolMode::Replay) replay = TakePendingReplay();
  host::Object& tableObj = world.AddChild("Table");
  // The conditional yields a copy of the shot record, so replay->ShotAsset is still intact for
  // HandleTextFile further down.
  auto& table = tableObj.AddComponent<PoolTable>(layout.Layout, replay ? replay->ShotAsset : std::vector<std::uint8_t>{});
  table.SetExecutionOrder(-20);
  CPool& pool = table.Pool();
  // Moves the frame out of the replay, so replay->Frame must not be read after this. IsFrame is
  // left as it was, and the next line relies on it to add just one of the two components.
  if (replay && replay->IsFrame) tableObj.AddComponent<FrameReplayController>(pool, std::move(replay->Frame));
  if (replay && !replay->IsFrame) tableObj.AddComponent<HandleTextFile>(replay->ShotAsset);

  // The cue: its object is the picture's reference point; the picture itself is a child.
  host::Object& cueObj = world.AddChild("Cue");
  cueObj.Position.z = pic::kDepthCue;
  host::Object& image = cueObj.AddChild("Image");
  host::Picture& cuePicture = image.AddPicture(pic::Cue(pic::kDefaultCue));
  // Size and pivot are both derived from the picture's name, so the name here must be the one
  // given to AddPicture above.
  const pic::Placement cuePlacement = pic::WorldPlacement(pic::Cue(pic::kDefaultCue), pic::kCuePlacement);
  cuePicture.Size = cuePlacement.Size;
  cuePicture.Pivot = cuePlacement.Pivot;
  auto& cue = cueObj.AddComponent<CCue>();
  cue.CueImage = &image;
  cue.Pool = &pool;

  host::Object& guideObj = world.AddChild("Guide");
  auto& guide = guideObj.AddComponent<GuideView>();
  guide.SetExecutionOrder(-10);
  guide.Guide().ObjectTable = &pool;
  guide.Guide().ObjectCue = &cue;
  // Closes the loop: the guide reads the pool and the cue, and the table in turn holds the guide.
  table.Guide = &guide.Guide();

  // The table surface takes every press that no control above it takes.
  host::Object& surface = world.AddChild("Surface");
  surface.Position.z = pic::kDepthSurface;
  // Covers x from -21 to 21 and y from -14 to 12 in world units, so it reaches further below the
  // centre than above it.
  surface.HitArea = host::Rect{-21, -14, 42, 26};
  auto& cueControl = surface.AddComponent<CueController>();

  // Read once and passed to both builders, so the power bar and the spin button end up on the same
  // side.
  const bool leftHanded = LeftHanded();
  ForceController& force = BuildForceBar(canvas, leftHanded);
  SpinController& spin = BuildSpin(canvas, leftHanded);

  cueControl.ObjectCue = &cue;
  // Points at the picture child, not the cue object, so shifting the picture leaves the cue's
  // reference point where it is.
  cueControl.ForceCue = &image;
  // Tells the player the drag is turning the cue finely (the guide is on a ball).
  host::Object& fineAim = AddLabel(canvas, "FineAim", "Fine aim", 22, {0, -300, -5});
  fineAim.GetLabel()->Tint = {1, 0.9f, 0.5f, 0.9f};
  fineAim.SetActive(false);
  cueControl.FineAimLabel = &fineAim;
  cueControl.Pool = &pool;
  force.ObjectCue = &cue;
  force.ObjectTable = &pool;
  spin.Pool = &pool;
  // The links run both ways: the controls hold the pool, and the pool holds the controls.
  // Replacing one of these objects means updating both sides.
  pool.ObjectCue = &cue;
  pool.ObjectSpin = &spin;
  pool.ObjectForce = &force;

  host::Object& back = AddCanvasPicture(canvas, "ButtonBack", "UI/button_round", {80, 80}, {kBackAt.x, kBackAt.y, 0});
  back.Scale = {0.55f, 0.55f};
  AddCanvasPicture(back, "Icon", "UI/icon_back", {48, 48}, {0, 0, -0.1f});

  host::Object& training = canvas.AddChild("PanelTraining");
  training.Position = {kTrainingAt.x, kTrainingAt.y, 0};
  // Rack, then the drill buttons along the bottom margin; the status line beside them.
  auto trainingButton = [&training](const std::string& name, const std::string& text, int slot) -> host::Object& {
    // The slot sets x within the panel: slot 4 lies at 520, which is -40 on the canvas with the
    // panel at -560.
    host::Object& b = AddCanvasPicture(training, name, "UI/button", {240, 72}, {kTrainingStep * static_cast<float>(slot), 0, 0});
    b.Scale = {0.5f, 0.5f};
    AddLabel(b, "Text", text, 34, {0, 0, -0.1f});
    return b;
  };
  host::Object& rack = trainingButton("ButtonRack", "Rack", 0);
  host::Object& move = trainingButton("ButtonMove", "Move", 1);
  host::Object& remove = trainingButton("ButtonRemove", "Remove", 2);
  host::Object& save = trainingButton("ButtonSave", "Save", 3);
  host::Object& load = trainingButton("ButtonLoad", "Load", 4);
  host::Object& status = AddLabel(training, "Status", DrillEditor::TEXT_KEYS, 20, {kTrainingStep * 4.5f + 16, 0, 0});
  // Left-aligned, the text grows away from the buttons. It starts at 130 * 4.5 + 16 = 601, while
  // the last button ends at 520 + 60 = 580.
  status.GetLabel()->Alignment = host::Align::Left;
  status.GetLabel()->Tint = {1, 1, 1, 0.85f};
  training.SetActive(false);

  // Table editing for drills: a hit area in front of the cue control, switched on by the modes.
  host::Object& drillObj = world.AddChild("DrillEdit");
  drillObj.Position.z = pic::kDepthSurface - 1.0f;
  host::Object& marker = world.AddChild("DrillMarker");
  // Half a unit behind the cue, so the cue is drawn over the marker.
  marker.Position.z = pic::kDepthCue + 0.5f;
  host::Picture& ring = marker.AddPicture(pic::kGhost);
  ring.Size = {1.4f, 1.4f};
  ring.Tint = {1.0f, 0.85f, 0.3f, 1.0f};
  auto& drill = drillObj.AddComponent<DrillEditor>();
  drill.Pool = &pool;
  drill.Marker = &marker;
  drill.Status = &status;
  drill.ButtonMove = &move;
  drill.ButtonRemove = &remove;
  marker.SetActive(false);

  host::Object& players = canvas.AddChild("PanelPlayer");
  host::Object& p1 = players.AddChild("Player1");
  p1.Position = {kPlayer1At.x, kPlayer1At.y, 0};
  p1.Scale = {kPlayerScale, kPlayerScale};
  host::Object& p2 = players.AddChild("Player2");
  p2.Position = {kPlayer2At.x, kPlayer2At.y, 0};
  p2.Scale = {kPlayerScale, kPlayerScale};
  PlayerController& left = PlayerController::Build(p1, 1);
  PlayerController& right = PlayerController::Build(p2, -1);
  left.Pool = &pool;
  right.Pool = &pool;
  players.SetActive(false);

  host::Object& tutorial = canvas.AddChild("PanelTutorial");
  tutorial.Position = {kTutorialAt.x, kTutorialAt.y, -5};
  host::Picture& tutorialBack = tutorial.AddPicture("UI/panel_small");
  tutorialBack.Size = {760, 64};
  tutorialBack.Tint = {0, 0, 0, 0.7f};
  host::Object& tutorialText = AddLabel(tutorial, "Text", "", 28, {0, 0, -0.1f});
  // Leaves 10 units free on each side of the 760-wide panel.
  tutorialText.GetLabel()->WrapWidth = 740;
  tutorial.SetActive(false);
  host::Object& finger = AddCanvasPicture(canvas, "TutorialFinger", "UI/hand", {72, 72}, {-200, -60, -6});
  finger.SetActive(false);
  // Says how to leave the tutorial; shown while it runs.
  host::Object& skipHint = AddLabel(canvas, "TutorialSkip", "Press Esc to skip the tutorial", 20, {0, 340, -5});
  skipHint.GetLabel()->Tint = {1, 1, 1, 0.8f};
  skipHint.SetActive(false);

  host::Object& popupRoot = canvas.AddChild("Popups");
  // The popups are children of this root and inherit its depth, which puts them in front of the
  // other canvas objects, the spin overlay included.
  popupRoot.Position.z = -30;
  PopupNoticeController& notice = PopupNoticeController::Create(popupRoot);
  PopupTutorialController& tutorialPopup = PopupTutorialController::Create(popupRoot);
  PopupResultController& result = PopupResultController::Create(popupRoot);
  MatchingController& matching = MatchingController::Create(popupRoot);

  // The pointers below are assigned after construction, so the controller's constructor cannot use
  // them.
  auto& game = canvas.AddChild("GameController").AddComponent<GameController>(table);
  game.ButtonBack = &back;
  game.PanelTraining = &training;
  game.PanelPlayer = &players;
  // Index 0 is the local player's, which keeps the local player on the left whichever hand is set.
  game.PlayerList[0] = &left;
  game.PlayerList[1] = &right;
  game.PanelTutorial = &tutorial;
  game.TextTutorial = &tutorialText;
  game.TutorialFinger = &finger;
  game.TutorialSkipHint = &skipHint;
  game.PopupNotice = &notice;
  game.PopupTutorial = &tutorialPopup;
  game.PopupResult = &result;
  game.Matching = &matching;
  // The same overlay as Matching, stored as an object so that it can be shown and hidden without
  // the controller's type.
  game.PopupMatching = &matching.GetObject();
  GameController* g = &game;
  back.AddButton([g] { g->OnButtonBack(); });
  GameScreenHooks hooks;
  // The position indexes PlayerList directly, so it must be 0 or 1; an empty seat is skipped.
  hooks.ShowChat = [g](int pos, const std::string& text) {
    if (PlayerController* p = g->PlayerList[pos]) p->ShowChat(text);
  };
  hooks.ShowEmo = [g](int pos, int emo) {
    if (PlayerController* p = g->PlayerList[pos]) p->ShowEmo(emo);
  };
  CueController* cc = &cueControl;
  hooks.UpdateCue = [cc](int clientId, const CCueInfo& info) { cc->UpdateCue(clientId, info); };
  match::PoolTable* t = &table;
  hooks.SetTableImages = [t](const std::string& front, const std::string& rear) { t->SetTableImages(front, rear); };
  // The hooks are moved away here, so each one has to be set before this line.
  game.ButtonCues = &AddGameScreens(canvas, popupRoot, std::move(hooks));
  rack.AddButton([g] { g->OnButtonTrainingRack(); });
  game.Drill = &drill;
  DrillEditor* d = &drill;
  // The editor's own rack request takes the same route as the Rack button, so both go through the
  // game controller.
  drill.OnRack = [g] { g->OnButtonTrainingRack(); };
  move.AddButton([g] { g->OnButtonTrainingMove(); });
  remove.AddButton([g] { g->OnButtonTrainingRemove(); });
  // Save and Load go straight to the editor, while Move and Remove pass through the game
  // controller first.
  save.AddButton([d] { d->Save(); });
  load.AddButton([d] { d->Load(); });
}

// Only describes the scene to the engine; nothing is built until the engine calls Build.
void RegisterGameScene(host::Engine& engine, const GameSceneOptions& options) {
  host::SceneDef def;
  def.Preload = {"SfxBall", "SfxCushion", "SfxPocket", "SfxRack", "SfxCueWeak", "SfxCueStrong", "SfxTurn",
                 "SfxShootNice", "SfxShootFoul", "SfxPopup", "SfxWin", "SfxLose", "SfxClock", "SfxButton", pic::Table(pic::kDefaultTable), pic::Table(pic::kDefaultTable) + "_rear",
                 pic::kTray, pic::Cue(pic::kDefaultCue)};
  // Adds one picture for each ball number from 0 to BALL_COUNT - 1, so the list follows the count.
  for (int i = 0; i < CPool::BALL_COUNT; ++i) def.Preload.push_back(pic::Ball(i));
  // Captures the options by value, because the callback can run long after the caller's object is
  // gone.
  def.Build = [options](host::Scene& s) { BuildGameScene(s, options); };
  engine.RegisterScene("Game", std::move(def));
}

}  // namespace match
