#include "app/server_config.h"

#include "host/log.h"
#include "host/settings.h"
#include "net/protocol.h"
#include "net/socket.h"

#ifndef RACKMOOR_DEFAULT_SERVER_HOST
#define RACKMOOR_DEFAULT_SERVER_HOST "localhost"
#endif

namespace app {

std::string DefaultServerHost() {
  std::string fromSettings = host::Settings().GetString(KEY_SERVER_HOST);
  std::string h;
  int p = 0;
  // The stored value is checked like the command line's, so a bad one cannot reach the resolver.
  if (!fromSettings.empty() && ParseServer(fromSettings + ":1", h, p)) return h;
  if (!fromSettings.empty()) host::Log("Settings: ServerHost is not a host name; using the default");
  return RACKMOOR_DEFAULT_SERVER_HOST;
}

void ConfigureServer(const Options& options) {
  const std::string hostName = options.ServerHost.empty() ? DefaultServerHost() : options.ServerHost;
  const int port = options.ServerPort > 0 ? options.ServerPort : CCommon::SERVER_PORT;
  CSocket::Instance().SetServer(hostName, port);
  CSocket::Instance().SetMoreServers(options.MoreServers);
  host::LogDebug("Server " + hostName + ":" + std::to_string(port) +
                 (options.MoreServers.empty() ? "" : " and " + std::to_string(options.MoreServers.size()) + " more"));
}

bool SignsIn(const Options& options) { return options.Screenshot.empty() && options.Mode.empty(); }

}  // namespace app
