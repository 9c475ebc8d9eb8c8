// A self-signed certificate and its key, made when a test runs (nothing with a private key is kept
// in the repository). The key file gets mode 0600, as the server demands.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct CertNames {
  std::vector<std::string> Dns;  // subjectAltName DNS entries
  std::vector<std::string> Ips;  // subjectAltName IP entries
};

// Writes CertFile and KeyFile (PEM, an EC P-256 key, valid from an hour ago for a day). false with
// Error on failure.
bool MakeSelfSignedCert(const std::filesystem::path& CertFile, const std::filesystem::path& KeyFile,
                        const CertNames& Names, std::string& Error);

}  // namespace testsupport
