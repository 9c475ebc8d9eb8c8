// The "Game" scene's side of the dispatcher's screen links: the in-match user-info popup, the cue
// and table chooser with its button, the player panels' chat and emotions, the cue of the player on
// turn and the table cloth. One component registers them all while the scene exists; it reaches the
// scene's parts through the hooks the scene gives it.
#pragma once
#include <functional>
#include <string>

#include "host/object.h"
#include "model/shop_items.h"

namespace match {

struct GameScreenHooks {
  std::function<void(int Position, const std::string& Text)> ShowChat;  // 0 own side, 1 the other
  std::function<void(int Position, int EmoId)> ShowEmo;
  std::function<void(int ClientId, const CCueInfo& Cue)> UpdateCue;
  std::function<void(const std::string& Table, const std::string& Rear)> SetTableImages;
};

// Adds the popups, the cue button and the links under the scene's canvas; returns the cue button
// (hidden; the match controller shows it when the player may change cues).
host::Object& AddGameScreens(host::Object& canvas, host::Object& popupRoot, GameScreenHooks hooks);

}  // namespace match
