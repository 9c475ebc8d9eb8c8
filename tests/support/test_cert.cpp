#include "support/test_cert.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <memory>

namespace testsupport {

namespace {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

std::string Reason(const char* what) {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  const char* r = e ? ERR_reason_error_string(e) : nullptr;
  return std::string(what) + ": " + (r ? r : "failed");
}

bool WriteFile(const std::filesystem::path& file, BIO* mem, unsigned mode, std::string& error) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(mem, &data);
  std::filesystem::remove(file);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) {
    error = "cannot create " + file.string();
    return false;
  }
  const bool ok = n >= 0 && ::write(fd, data, static_cast<std::size_t>(n)) == n;
  ::close(fd);
  if (!ok) error = "cannot write " + file.string();
  return ok;
}

bool AddExtension(X509* cert, int nid, const std::string& value, std::string& error) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) {
    error = Reason("extension");
    return false;
  }
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  if (!ok) error = Reason("add extension");
  return ok;
}

}  // namespace

bool MakeSelfSignedCert(const std::filesystem::path& CertFile, const std::filesystem::path& KeyFile,
                        const CertNames& Names, std::string& Error) {
  Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Owned<X509, X509_free> cert(X509_new());
  if (!key || !cert) {
    Error = Reason("key");
    return false;
  }
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  serial[0] &= 0x7f;
  Owned<BIGNUM, BN_free> bn(BN_bin2bn(serial, sizeof serial, nullptr));
  BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key.get());
  const std::string cn = !Names.Dns.empty() ? Names.Dns.front() : !Names.Ips.empty() ? Names.Ips.front() : "test";
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  std::string san;
  for (const auto& d : Names.Dns) san += (san.empty() ? "DNS:" : ",DNS:") + d;
  for (const auto& ip : Names.Ips) san += (san.empty() ? "IP:" : ",IP:") + ip;
  if (!AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE", Error) ||
      !AddExtension(cert.get(), NID_subject_key_identifier, "hash", Error) ||
      (!san.empty() && !AddExtension(cert.get(), NID_subject_alt_name, san, Error)))
    return false;
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
    Error = Reason("sign");
    return false;
  }
  Owned<BIO, BIO_free_all> certPem(BIO_new(BIO_s_mem()));
  Owned<BIO, BIO_free_all> keyPem(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_X509(certPem.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    Error = Reason("PEM");
    return false;
  }
  return WriteFile(CertFile, certPem.get(), 0644, Error) && WriteFile(KeyFile, keyPem.get(), 0600, Error);
}

}  // namespace testsupport
