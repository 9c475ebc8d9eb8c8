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
  const auto& settings = host::Settings();
  const std::string cert = !options.ServerCert.empty() ? options.ServerCert : settings.GetString(KEY_SERVER_CERT);
  // An address on the command line says itself whether it is TLS; the settings speak only without one.
  const bool tls = !options.ServerCert.empty() ||
                   (options.ServerHost.empty() ? settings.GetInt(KEY_SERVER_TLS) == 1 || !cert.empty() : options.ServerTls);
  CSocket::Instance().SetServer(hostName, port);
  CSocket::Instance().SetMoreServers(options.MoreServers);
  CSocket::Instance().SetTls(tls, tls ? cert : std::string());
  host::LogDebug("Server " + std::string(tls ? "tls://" : "") + hostName + ":" + std::to_string(port) +
                 (options.MoreServers.empty() ? "" : " and " + std::to_string(options.MoreServers.size()) + " more") +
                 (cert.empty() ? "" : " (pinned certificate " + cert + ")"));
}

bool SignsIn(const Options& options) { return options.Screenshot.empty() && options.Mode.empty(); }

}  // namespace app
