/*
 * Forwards popup and analytics calls to the component registered at the time, and silently skips
 * the call while there is none.
 */
#include "net/net_links.h"

namespace NetLinks {

// Callers supply no popup id, so -1 is passed in its place.
void ShowPopupOk(const std::string& Text, const std::string& Title) {
  if (net::INetPopups::Instance) net::INetPopups::Instance->ShowPopupOk(Text, -1, Title);
}

void ShowPopupReconnect(const std::string& Text) {
  if (net::INetPopups::Instance) net::INetPopups::Instance->ShowPopupReconnect(Text);
}

void HideAllPopups() {
  if (net::INetPopups::Instance) net::INetPopups::Instance->HideAll();
}

void LogEvent(const std::string& Name, int Value) {
  if (net::INetPlatform::Instance) net::INetPlatform::Instance->LogEvent(Name, Value);
}

}  // namespace NetLinks
