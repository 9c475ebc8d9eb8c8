// The game server's address: --server [tls://]HOST:PORT, else the host from the settings key
// "ServerHost" (a setting the client reads but never writes) or the built-in default, on port 2025.
// TLS: tls:// or --server-cert FILE on the command line; without --server, the setting "ServerTls" = 1
// or a "ServerCert". The pinned certificate is --server-cert, else the setting "ServerCert"; without
// one the system's store is used.
#pragma once
#include <string>

#include "app/args.h"

namespace app {

inline constexpr const char* KEY_SERVER_HOST = "ServerHost";
inline constexpr const char* KEY_SERVER_TLS = "ServerTls";
inline constexpr const char* KEY_SERVER_CERT = "ServerCert";

std::string DefaultServerHost();
// Hands the address to the connection for its next connect.
void ConfigureServer(const Options& options);

// Whether this run signs in (the start-up controller) or shows a scene without a server
// (a screenshot, or a mode chosen on the command line).
bool SignsIn(const Options& options);

}  // namespace app
