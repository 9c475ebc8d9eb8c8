#include "server/tls.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace rackmoor::server {

namespace {

constexpr std::size_t kMaxPemBytes = 1 << 20;

// Wipes the key's bytes when the read buffer goes away, whatever path leaves the function.
struct Secret {
  std::string Bytes;
  ~Secret() {
    if (!Bytes.empty()) OPENSSL_cleanse(Bytes.data(), Bytes.size());
  }
};

std::string ModeText(mode_t Mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(Mode & 07777));
  return buf;
}

// Reads a PEM file in one go. Links are followed (certificate folders are usually links into an
// archive), but only a regular file of bounded size is read; a pipe or device is refused before any
// read can block. For the key, a file other users can read or write is refused.
void ReadPem(const std::string& Path, const char* What, bool IsKey, std::string& Out) {
  if (Path.empty()) throw std::runtime_error(std::string("tls: no ") + What + " file given");
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) throw std::runtime_error(std::string("tls: cannot open the ") + What + " file " + Path + ": " + std::strerror(errno));
  struct stat st {};
  std::string error;
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
  } else if (static_cast<std::size_t>(st.st_size) > kMaxPemBytes) {
    error = "larger than 1 MiB";
  } else if (IsKey && (st.st_mode & (S_IROTH | S_IWOTH)) != 0) {
    error = "other users can read or change it (mode " + ModeText(st.st_mode) + "); run chmod o-rwx on it";
  }
  if (error.empty()) {
    Out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < Out.size()) {
      const ssize_t n = ::read(fd, Out.data() + got, Out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) error = std::strerror(errno);
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    Out.resize(got);
    if (error.empty() && Out.empty()) error = "empty";
  }
  ::close(fd);
  if (!error.empty()) throw std::runtime_error(std::string("tls: ") + What + " file " + Path + ": " + error);
}

std::string OpenSslReason() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "unknown error";
  const char* reason = ERR_reason_error_string(e);
  return reason ? reason : "unknown error";
}

}  // namespace

std::unique_ptr<asio::ssl::context> MakeServerTlsContext(const TlsOptions& Options) {
  auto ctx = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                   asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1 |
                   asio::ssl::context::no_compression | asio::ssl::context::single_dh_use);
  SSL_CTX* native = ctx->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  // A TLS 1.2 peer asking to renegotiate again and again costs the server a handshake each time.
  SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION);
  // A key with a passphrase would make OpenSSL prompt on the terminal; an empty answer makes it fail.
  ctx->set_password_callback([](std::size_t, asio::ssl::context::password_purpose) { return std::string(); });

  std::string chain;
  ReadPem(Options.CertFile, "certificate", false, chain);
  asio::error_code ec;
  ERR_clear_error();
  ctx->use_certificate_chain(asio::buffer(chain), ec);
  if (ec) throw std::runtime_error("tls: certificate file " + Options.CertFile + ": no usable PEM certificate (" + ec.message() + ")");

  Secret key;
  ReadPem(Options.KeyFile, "key", true, key.Bytes);
  ctx->use_private_key(asio::buffer(key.Bytes), asio::ssl::context::pem, ec);
  if (ec && ec.category() == asio::error::get_ssl_category() &&
      ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == X509_R_KEY_VALUES_MISMATCH)
    throw std::runtime_error("tls: the key in " + Options.KeyFile + " does not belong to the certificate in " +
                             Options.CertFile);
  if (ec)
    throw std::runtime_error("tls: key file " + Options.KeyFile + ": no usable PEM private key (" + ec.message() +
                             "; a key with a passphrase is not supported)");
  ERR_clear_error();
  if (SSL_CTX_check_private_key(native) != 1)
    throw std::runtime_error("tls: the key in " + Options.KeyFile + " does not belong to the certificate in " +
                             Options.CertFile + " (" + OpenSslReason() + ")");
  return ctx;
}

}  // namespace rackmoor::server
