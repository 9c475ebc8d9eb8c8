// The server's TLS listener settings and the context every TLS session shares.
#pragma once
#include <asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace rackmoor::server {

struct TlsOptions {
  std::string ListenHost = "127.0.0.1";
  int ListenPort = -1;   // -1: no TLS listener; 0: any free port (tests)
  std::string CertFile;  // PEM: the server's certificate, then any intermediates
  std::string KeyFile;   // PEM private key, without a passphrase; must not be readable by others
  double HandshakeSeconds = 10;  // a peer that has not finished the handshake by then is dropped
};

// Reads the certificate chain and the key once and builds the server context (TLS 1.2 or newer).
// Throws std::runtime_error with a reason that names the file, never its content.
std::unique_ptr<asio::ssl::context> MakeServerTlsContext(const TlsOptions& Options);

}  // namespace rackmoor::server
