// Choosing the store's back end from its URL, keeping the URL's password out of what is shown, and
// the composed reads a back end may replace with a query of its own.
#include <algorithm>
#include <stdexcept>
#include <utility>

#include "server/store.h"
#include "server/store_backends.h"

namespace rackmoor::server {

namespace {

bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

// Where the URL holds a password, as [begin, end) ranges in order.
std::vector<std::pair<std::size_t, std::size_t>> SecretSpans(std::string_view S) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  // scheme://user:password@host...: from the first ':' after "//" to the last '@' before the path (a
  // password that is not percent-encoded may itself hold ':' or '@').
  if (const auto scheme = S.find("://"); scheme != std::string_view::npos) {
    const std::size_t auth = scheme + 3;
    std::size_t end = S.find_first_of("/?", auth);
    if (end == std::string_view::npos) end = S.size();
    const std::size_t at = S.substr(0, end).rfind('@');
    if (at != std::string_view::npos && at >= auth) {
      const std::size_t colon = S.find(':', auth);
      if (colon < at) spans.emplace_back(colon + 1, at);
    }
  }
  // password=... as a URI parameter or in a key=value connection string.
  for (std::size_t at = 0; (at = S.find("password=", at)) != std::string_view::npos;) {
    const bool word = at == 0 || S[at - 1] == '?' || S[at - 1] == '&' || S[at - 1] == ' ';
    at += 9;
    if (!word) continue;
    std::size_t end = at;
    if (end < S.size() && S[end] == '\'') {  // a quoted key=value value
      ++end;
      while (end < S.size() && S[end] != '\'') end += S[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, S.size());
    } else {
      while (end < S.size() && S[end] != '&' && S[end] != ' ') ++end;
    }
    if (spans.empty() || at >= spans.back().second) spans.emplace_back(at, end);
  }
  return spans;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view S) {
  std::string out;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '%' && i + 2 < S.size() && HexValue(S[i + 1]) >= 0 && HexValue(S[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(S[i + 1]) * 16 + HexValue(S[i + 2]));
      i += 2;
    } else {
      out += S[i];
    }
  }
  return out;
}

}  // namespace

SignInRecord StoreTx::SignInByName(std::string_view UserName, std::int64_t MatchFreshAfter) {
  SignInRecord r;
  r.Secret = SecretByName(UserName);
  if (!r.Secret || r.Secret->Locked) return r;
  if (auto a = AccountById(r.Secret->Id)) r.Account = std::move(*a);
  r.UnreadMail = UnreadMailCount(r.Secret->Id);
  r.Quests = Quests(r.Secret->Id);
  std::sort(r.Quests.begin(), r.Quests.end(),
            [](const QuestState& A, const QuestState& B) { return A.QuestId < B.QuestId; });
  r.OpenMatch = HasOpenMatch(r.Secret->Id, MatchFreshAfter);
  return r;
}

std::string RedactStoreUrl(std::string_view Url) {
  std::string s(Url);
  const auto spans = SecretSpans(Url);
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) s.replace(it->first, it->second - it->first, "***");
  return s;
}

std::vector<std::string> StoreUrlSecrets(std::string_view Url) {
  std::vector<std::string> out;
  for (const auto& [begin, end] : SecretSpans(Url)) {
    const std::string_view raw = Url.substr(begin, end - begin);
    if (raw.empty()) continue;
    out.emplace_back(raw);
    if (std::string decoded = PercentDecoded(raw); decoded != raw) out.push_back(std::move(decoded));
  }
  return out;
}

std::unique_ptr<Store> OpenStore(const StoreOptions& Options) {
  const std::string& url = Options.Url;
  if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://")) return OpenPostgresStore(url, Options);
  if (StartsWith(url, "postgresql:") || StartsWith(url, "postgres:"))
    // Not echoed: without "//" nothing marks where a password would stand.
    throw std::runtime_error("a PostgreSQL store is named postgresql://USER:PASSWORD@HOST:PORT/DATABASE");
  return OpenSqliteStore(StartsWith(url, "sqlite:") ? url.substr(7) : url, Options);
}

}  // namespace rackmoor::server
