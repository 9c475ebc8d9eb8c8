// Account family: automatic registration, password and social sign-in, linking a social account,
// rename and avatar. A wrong password and an unknown user get the same answer after the same work;
// repeated failures on one connection are answered more and more slowly, then the connection closes.
#include <algorithm>
#include <chrono>

#include "server/dispatch.h"
#include "server/economy.h"
#include "server/families.h"
#include "server/log.h"
#include "server/match_service.h"
#include "server/passwords.h"
#include "server/services.h"
#include "server/session.h"
#include "server/wire_util.h"

namespace rackmoor::server {

namespace {

using namespace wire;

// Width of the two fixed fields Login reads. It is registered as the minimum payload, so a shorter
// request is ignored before Login runs.
constexpr int kLoginPayload = MAX_USERNAME_LENGTH + MAX_PASSWORD_LENGTH;
constexpr int kMaxRegistrationsPerConnection = 3;

// Login refusal codes the client knows.
constexpr int kLoginRetry = 1;      // "Connection failed. Please try again"
constexpr int kLoginWrong = 2;      // "Wrong username or password. Login failed" (forgets the stored account)
constexpr int kLoginLocked = 4;     // "Account is locked"
constexpr int kLoginFailed = 3;     // "Login failed"

// Gathered inside the store unit, so that FinishSignIn can build its three messages without
// touching the store again.
struct SignInData {
  AccountRecord Account;
  int UnreadMail = 0;
  int Claimable = 0;
  std::optional<bool> OpenMatch;  // known when the sign-in's read asked
};

// Used by the social path. It never sets OpenMatch, so Session::SignIn receives an empty optional
// there, meaning the question was not asked.
SignInData LoadSignIn(StoreTx& Tx, const GameConfig& Config, AccountId Id) {
  SignInData d;
  if (auto a = Tx.AccountById(Id)) d.Account = std::move(*a);
  d.UnreadMail = Tx.UnreadMailCount(Id);
  d.Claimable = CountClaimableQuests(Tx, Config, Id);
  return d;
}

// Both sign-in paths end here. The session is signed in before anything is sent, and the login
// result goes out ahead of the two badge counts.
void FinishSignIn(Session& S, Services& Core, const SignInData& D) {
  S.SignIn(D.Account.Id, D.Account.UserName, D.OpenMatch);
  S.Send(LoginResult(D.Account, Core.Config, S.ClientId(), Core.Online.Count()));
  S.Send(CountMessage(MT_NOTIFY_MESSAGE, D.UnreadMail));
  S.Send(CountMessage(MT_NOTIFY_QUEST, D.Claimable));
}

// UTC time from the server's clock, to the minute. It is stored as text with the welcome mail.
std::string Today(Services& Core) {
  const std::time_t t = static_cast<std::time_t>(Core.Clock());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// Fills in only what the configuration decides; names, secret and social id are left to the
// caller.
NewAccount FreshAccount(Services& Core) {
  NewAccount a;
  a.Gold = Core.Config.StartingGold;
  a.CueId = Core.Config.StartCue;
  a.TableId = Core.Config.StartTable;
  return a;
}

// Creates the account under a fresh random user name (a few tries against collisions) and leaves the
// welcome mail. The display name starts as the user name unless Wanted is free.
std::optional<AccountId> CreateWithFreshName(StoreTx& Tx, Services& Core, NewAccount A, const std::string& Wanted,
                                             const std::string& When) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    A.UserName = GenerateUserName();
    // Wanted gets one chance, on the first attempt, and only if nobody has it as a user name.
    // Later attempts show the generated name, so a failure tied to Wanted cannot repeat.
    A.RealName = !Wanted.empty() && attempt == 0 && !Tx.UserNameTaken(Wanted) ? Wanted : A.UserName;
    // An empty id means the insert was refused and the loop tries another name. Mail is added only
    // once an account exists, in the same store unit.
    if (auto id = Tx.CreateAccount(A)) {
      for (const MailConfig& m : Core.Config.WelcomeMail) Tx.AddMail(*id, m.Title, m.Body, When);
      return id;
    }
  }
  return std::nullopt;
}

// Makes an account for a device that has none. The plain password exists only in this call and its
// completion, which sends it once; the store receives just the hashed secret.
void AutoRegister(Request& R) {
  Session& s = R.From;
  if (s.SignedIn()) {
    s.Fault(ErrorKind::BadField, "registration on a signed-in connection");
    return;
  }
  // A refusal has the same three fields as a success, with result 1 and blank texts, so both are
  // read with one layout.
  auto refuse = [](Session& S) {
    CPacket p(MT_AUTO_REGISTER);
    p.WriteInt(1);
    p.WriteString("", MAX_USERNAME_LENGTH);
    p.WriteString("", MAX_PASSWORD_LENGTH);
    S.Send(p);
  };
  // Counted before the store is asked, so failed attempts use up the allowance too. With a limit
  // of 3, the fourth request makes the counter 4 and is refused.
  if (++s.Registrations > kMaxRegistrationsPerConnection) {
    s.Fault(ErrorKind::BadField, "more registrations than one device needs");
    refuse(s);
    return;
  }
  std::string password = GeneratePassword();
  NewAccount a = FreshAccount(R.Core);
  // Must come before the account is moved into the store function below, which would otherwise
  // insert it without a secret.
  HashPassword(password, a.Secret);
  // The functions passed to Run capture this pointer and copies rather than R, so they do not
  // depend on the request object still existing.
  Services* core = &R.Core;
  const std::string when = Today(R.Core);
  s.Run<std::string>(
      [a = std::move(a), core, when](StoreTx& tx) -> std::string {
        const auto id = CreateWithFreshName(tx, *core, a, {}, when);
        // An empty name stands for four failed attempts; the completion treats it like a unit that
        // gave no result.
        if (!id) return {};
        return tx.AccountById(*id)->UserName;
      },
      [password = std::move(password), refuse, core](Session& S, std::optional<std::string> name) {
        if (!name || name->empty()) {
          refuse(S);
          return;
        }
        core->Stats.Registration();
        CPacket p(MT_AUTO_REGISTER);
        p.WriteInt(0);
        p.WriteString(*name, MAX_USERNAME_LENGTH);
        p.WriteString(password, MAX_PASSWORD_LENGTH);
        S.Send(p);
      });
}

// The first failure is answered at once, then the wait doubles: 250 ms for the second, 500, 1000,
// 2000, and 4000 from the sixth on. The inner min also keeps the shift small however high the
// count climbs.
std::chrono::milliseconds FailureDelay(int Failures) {
  if (Failures <= 1) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds(std::min(4000, 250 << std::min(Failures - 2, 4)));
}

// Reads the secret and all sign-in data in one go, then checks the password in the completion, so
// the hash is not computed inside the store read.
void Login(Request& R) {
  Session& s = R.From;
  CPacket& p = R.Packet;
  const std::string name = ReadRawText(p, MAX_USERNAME_LENGTH);
  std::string password = ReadRawText(p, MAX_PASSWORD_LENGTH);
  if (s.SignedIn()) {
    s.Fault(ErrorKind::BadField, "a second login on a signed-in connection");
    return;
  }
  Services* core = &R.Core;
  // An empty Secret means that no account has this user name.
  struct Found {
    std::optional<StoredSecret> Secret;
    SignInData Data;
  };
  // Only reads: on a shared database the whole sign-in is one statement without a transaction, the
  // match service's question (a game to resume?) included.
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
  // In milliseconds, unlike Core.Clock(), which Today treats as seconds. Without a match service
  // the bound is simply the current time.
  const std::int64_t fresh = core->Matches ? core->Matches->FreshAfter(now) : now;
  s.RunRead<Found>(
      [name, core, fresh](StoreTx& tx) {
        SignInRecord r = tx.SignInByName(name, fresh);
        Found f;
        f.Secret = std::move(r.Secret);
        f.Data.Account = std::move(r.Account);
        f.Data.UnreadMail = r.UnreadMail;
        // Counts from the quest states already fetched, which avoids another trip to the store.
        f.Data.Claimable = CountClaimableQuests(r.Quests, core->Config);
        f.Data.OpenMatch = r.OpenMatch;
        return f;
      },
      [password = std::move(password), core](Session& S, std::optional<Found> f) {
        // A read that gave no result says nothing about the password, so it does not add to
        // FailedLogins or bring the connection closer to closing.
        if (!f) {
          S.Send(LoginRefused(kLoginRetry));
          return;
        }
        // An unknown user costs the same hash as a known one, so timing does not tell them apart.
        static const StoredSecret kDummy{0, std::string(16, 'x'), std::string(32, 'y'), false};
        // The order matters: with has_value() first, && would skip the hash for an unknown user.
        // Testing it afterwards still ensures that a match against the dummy can never sign anyone
        // in.
        const bool ok = VerifyPassword(password, f->Secret ? *f->Secret : kDummy) && f->Secret.has_value();
        if (!ok) {
          ++S.FailedLogins;
          S.Fault(ErrorKind::LoginFailed, "wrong user name or password");
          const int failures = S.FailedLogins;
          const int limit = core->Config.Net.FailedLoginsBeforeClose;
          // The count and limit are copied, so each delayed answer decides on closing by its own
          // failure. With the default limit of 5, the fifth wrong password is answered after two
          // seconds and then the connection closes.
          S.After(FailureDelay(failures), [&S, failures, limit] {
            S.Send(LoginRefused(kLoginWrong));
            if (failures >= limit) S.Close("too many failed logins");
          });
          return;
        }
        // Looked at only after the password has matched, so a wrong guess does not reveal that the
        // account is locked.
        if (f->Secret->Locked) {
          S.Send(LoginRefused(kLoginLocked));
          return;
        }
        FinishSignIn(S, *core, f->Data);
      });
}

// One message with two meanings: on a signed-in connection it links the social identity to the
// current account, otherwise it signs in, creating the account at first use.
void LoginSocial(Request& R) {
  Session& s = R.From;
  const std::string token = ReadRawText(R.Packet, MAX_TOKEN_LENGTH);
  const auto identity = R.Core.Social.Verify(token);
  if (!identity) {
    // Shares its counter with password logins, so a mix of both kinds of failure reaches the same
    // limit.
    ++s.FailedLogins;
    s.Fault(ErrorKind::LoginFailed, "social token not verified");
    const int failures = s.FailedLogins;
    const int limit = R.Core.Config.Net.FailedLoginsBeforeClose;
    s.After(FailureDelay(failures), [&s, failures, limit] {
      s.Send(LoginRefused(kLoginFailed));
      if (failures >= limit) s.Close("too many failed logins");
    });
    return;
  }
  Services* core = &R.Core;
  if (s.SignedIn()) {
    // Linking the signed-in account to the social account.
    const AccountId id = s.AccountOf();
    // The outer optional is empty when the unit gave no result, the inner one when LinkFbId
    // refuses. Either way no link message is sent.
    s.Run<std::optional<AccountRecord>>(
        [id, fb = identity->SocialId](StoreTx& tx) -> std::optional<AccountRecord> {
          if (!tx.LinkFbId(id, fb)) return std::nullopt;
          return tx.AccountById(id);
        },
        [](Session& S, std::optional<std::optional<AccountRecord>> a) {
          if (!a || !*a) {
            S.Fault(ErrorKind::BadField, "social account already linked to another account");
            return;
          }
          const AccountRecord& acc = **a;
          CPacket p(MT_LINK_TO_FB);
          p.WriteInt(1);
          p.WriteString(acc.FbId, MAX_PASSWORD_LENGTH);
          p.WriteInt(0);
          p.WriteString("", MAX_URL_LENGTH);
          p.WriteInt(0);
          p.WriteDouble(0);
          p.WriteString(acc.UserName, MAX_USERNAME_LENGTH);
          p.WriteStringUTF(acc.RealName, MAX_USERNAME_LENGTH);
          S.Send(p);
        });
    return;
  }
  // The cut is in bytes. A name that is then unacceptable is dropped rather than refused: sign-in
  // goes on and the account shows its generated name.
  std::string wanted = identity->Name.substr(0, MAX_USERNAME_LENGTH);
  if (!IsAcceptableName(wanted)) wanted.clear();
  // Prepared before knowing whether the account exists, which keeps the password hashing out of
  // the store unit. For an existing account only the social id is used.
  NewAccount a = FreshAccount(R.Core);
  // A social account signs in by token only: its password is random and never told to anyone.
  HashPassword(GeneratePassword(), a.Secret);
  a.FbId = identity->SocialId;
  const std::string when = Today(R.Core);
  s.Run<std::optional<SignInData>>(
      [a = std::move(a), core, wanted, when](StoreTx& tx) -> std::optional<SignInData> {
        // Lookup and creation share one unit, so a returning player gets the same account and only
        // a new identity makes one.
        auto existing = tx.AccountByFbId(a.FbId);
        AccountId id = existing ? existing->Id : 0;
        if (!existing) {
          const auto made = CreateWithFreshName(tx, *core, a, wanted, when);
          if (!made) return std::nullopt;
          id = *made;
        } else if (existing->Locked) {
          // Carries just the account, whose Locked flag the completion checks before FinishSignIn;
          // unread mail and quests are not read.
          SignInData locked;
          locked.Account = *existing;
          return locked;
        }
        return LoadSignIn(tx, core->Config, id);
      },
      [core](Session& S, std::optional<std::optional<SignInData>> d) {
        if (!d || !*d) {
          S.Send(LoginRefused(kLoginRetry));
          return;
        }
        if ((*d)->Account.Locked) {
          S.Send(LoginRefused(kLoginLocked));
          return;
        }
        FinishSignIn(S, *core, **d);
      });
}

// Changes the display name. Answers 0 with the new name, 2 when the store refuses it, and 3 for an
// unacceptable name or a unit that gave no result.
void Rename(Request& R) {
  Session& s = R.From;
  const std::string name = ReadRawText(R.Packet, MAX_USERNAME_LENGTH);
  auto answer = [](Session& S, int Result, const std::string& Name) {
    CPacket p(MT_RENAME);
    p.WriteInt(Result);
    p.WriteStringUTF(Name, MAX_USERNAME_LENGTH);
    S.Send(p);
  };
  if (!IsAcceptableName(name)) {
    s.Fault(ErrorKind::BadField, "rename to an empty, malformed or control-character name");
    answer(s, 3, "");
    return;
  }
  const AccountId id = s.AccountOf();
  s.Run<bool>([id, name](StoreTx& tx) { return tx.SetRealName(id, name); },
              [name, answer](Session& S, std::optional<bool> ok) {
                if (!ok) return answer(S, 3, "");
                answer(S, *ok ? 0 : 2, *ok ? name : std::string());
              });
}

void ReplaceAvatar(Request& R) {
  Session& s = R.From;
  const int avatar = R.Packet.ReadInt();
  // With the default count of 12, avatar 11 passes and 12 is refused. A refusal is only logged;
  // the client gets no answer.
  if (avatar < 0 || avatar >= R.Core.Config.AvatarCount) {
    s.Fault(ErrorKind::BadField, "avatar id out of range");
    return;
  }
  const AccountId id = s.AccountOf();
  s.Run<bool>(
      [id, avatar](StoreTx& tx) {
        tx.SetAvatar(id, avatar);
        return true;
      },
      [avatar](Session& S, std::optional<bool> ok) {
        if (!ok) return;
        CPacket p(MT_REPLACE_AVATAR);
        p.WriteInt(avatar);
        S.Send(p);
      });
}

}  // namespace

// Each minimum payload equals the fixed-width fields its handler reads, so change the two
// together. LoginSocial needs Access::Any because linking arrives signed in and signing in does
// not.
void RegisterAccountHandlers(DispatchTable& T) {
  T.Add(MT_AUTO_REGISTER, {AutoRegister, Access::SignedOut, 0, "MT_AUTO_REGISTER"});
  T.Add(MT_LOGIN, {Login, Access::SignedOut, kLoginPayload, "MT_LOGIN"});
  T.Add(MT_LOGIN_FB2, {LoginSocial, Access::Any, MAX_TOKEN_LENGTH, "MT_LOGIN_FB2"});
  T.Add(MT_RENAME, {Rename, Access::SignedIn, MAX_USERNAME_LENGTH, "MT_RENAME"});
  T.Add(MT_REPLACE_AVATAR, {ReplaceAvatar, Access::SignedIn, 4, "MT_REPLACE_AVATAR"});
}

}  // namespace rackmoor::server
