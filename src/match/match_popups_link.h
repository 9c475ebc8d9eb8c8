// The process-wide popups reached from the match controller. Kept apart from the controller's own
// includes: the popup manager's header brings the dispatcher's links with it.
#pragma once

namespace match {

// The leave-match question; yes sends the quit request.
void ShowQuitConfirmation();
void HideAllPopups();
// The waiting indicator of a request (it times out by itself).
void ShowWaiting();

}  // namespace match
