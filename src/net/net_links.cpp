#include "net/net_links.h"

namespace NetLinks {

void ShowPopupOk(const std::string& Text, const std::string& Title) {
  if (INetPopups::Instance) INetPopups::Instance->ShowPopupOk(Text, -1, Title);
}

void ShowPopupReconnect(const std::string& Text) {
  if (INetPopups::Instance) INetPopups::Instance->ShowPopupReconnect(Text);
}

void HideAllPopups() {
  if (INetPopups::Instance) INetPopups::Instance->HideAll();
}

void LogEvent(const std::string& Name, int Value) {
  if (INetPlatform::Instance) INetPlatform::Instance->LogEvent(Name, Value);
}

}  // namespace NetLinks
