// The engine host in one include. One concept per header:
//   engine.h      Engine, EngineConfig: scenes, the main loop, input injection, draw list
//   assets.h      AssetSource: the pictures and clips by name, installed by the application
//   scene.h       Scene, SceneDef, AsyncOperation, LoadScene(Async), DontDestroyOnLoad, templates
//   object.h      Object (tree, transform, active flag), Picture, Label, Button, InputField
//   component.h   Component (lifecycle hooks), HasInstance<T> (static T* Instance)
//   camera.h      Camera: screen <-> world <-> canvas
//   input.h       PointerEvent, KeyEvent, AddKeyListener, input focus
//   scroll.h      ScrollEvent, AddScrollListener, InputScroll (mouse wheel)
//   time.h        Time::DeltaTime/FrameTime/FixedDeltaTime/Now
//   timers.h      Invoke, Routine (co_await WaitSeconds/NextFrame/WaitUntil), StartRoutine
//   tween.h       UiTween (open/close), RegisterPath/MoveOnPath, MoveTo, TweenValue, Ease
//   animation.h   AnimationClip, RegisterAnimation, PlayAnimation
//   audio.h       PlayClip, PlayMusic/StopMusic/SetMusicVolume
//   system.h      Vibrate, SetScreenSleep, OpenUrl, RandomInt/SeedRandom, pictures, downloads
//   settings.h    SettingsStore, Settings()
//   credentials.h CredentialStore, Credentials()
//   log.h         Log, OpenLogFile, TraceUi/TraceScene/TracePopup/TraceSound
//   paths.h       ConfigDir/DataDir/StateDir
//   headless.h    HeadlessBackend (records clips, music, vibrations, urls)
#pragma once
#include "host/animation.h"
#include "host/assets.h"
#include "host/audio.h"
#include "host/camera.h"
#include "host/component.h"
#include "host/credentials.h"
#include "host/engine.h"
#include "host/headless.h"
#include "host/input.h"
#include "host/log.h"
#include "host/object.h"
#include "host/paths.h"
#include "host/scene.h"
#include "host/settings.h"
#include "host/system.h"
#include "host/time.h"
#include "host/timers.h"
#include "host/scroll.h"
#include "host/tween.h"
