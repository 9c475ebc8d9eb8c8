// The match logic's side of the dispatcher's net::IMatchLink: the seat, stage and cue messages that the
// dispatcher decodes are applied to CGlobal::GameLogic here. Install once at start-up (the app, and
// tests that run the dispatcher with a real match logic); Remove unregisters it.
#pragma once

namespace online {

void InstallNetLink();
void RemoveNetLink();

}  // namespace online
