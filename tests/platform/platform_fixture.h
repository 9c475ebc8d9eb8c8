// The facade on a headless engine with a provider set of the test's choosing; every request the
// facade builds is captured instead of sent, and every log line is kept.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "net/packet_handler.h"
#include "net/protocol.h"
#include "platform/plugin_controller.h"
#include "platform/simulated_providers.h"

namespace platformtest {

// What a test needs from one captured packet. The payload fields are filled according to Id and
// otherwise keep their defaults.
struct Sent {
  int Id = 0;
  double Gold = 0;      // MT_UPDATE_GOLD
  std::string Text;     // MT_STORE_RECEIPT; MT_LOGIN_FB2's token
};

class PlatformFixture : public ::testing::Test {
 protected:
  // The sinks go in before an engine exists, so whatever the facade logs or sends during its
  // creation is captured too.
  void SetUp() override {
    host::SetLogToStderr(false);
    host::SetLogSink([this](std::string_view line) { Log.emplace_back(line); });
    host::InstallSettings(std::make_unique<host::SettingsStore>());
    CPacketHandler::Instance().SetSendSink([this](const CPacket& p) {
      Sent s;
      s.Id = p.Id;
      // The packet arrives const, so the payload is read from a copy and the sender's packet stays
      // as it was.
      if (p.Id == CCommon::MT_UPDATE_GOLD) s.Gold = CPacket(p).ReadDoubleAt(0);
      if (p.Id == CCommon::MT_STORE_RECEIPT) s.Text = CPacket(p).ReadStringAt(0, CCommon::MAX_RECEIPT_LENGTH);
      if (p.Id == CCommon::MT_LOGIN_FB2) s.Text = CPacket(p).ReadStringAt(0, CCommon::MAX_TOKEN_LENGTH);
      Requests.push_back(s);
    });
  }
  void TearDown() override {
    // The engine goes first, while the sinks still work, because destroying its objects may log or
    // send. The sinks capture this fixture and must be cleared before it dies.
    engine.reset();
    CPacketHandler::Instance().SetSendSink({});
    host::SetLogSink({});
    host::SetLogToStderr(true);
    host::InstallSettings(std::make_unique<host::SettingsStore>());
  }

  // A start scene holding the facade, run up to its Start.
  void StartWith(platform::ProviderSet providers) {
    // Shared ownership keeps the scene lambda copyable although it moves the set out. The contents
    // can be moved once, so the scene must be entered once per call.
    auto set = std::make_shared<platform::ProviderSet>(std::move(providers));
    engine = std::make_unique<host::Engine>();
    engine->RegisterScene("Start", {{}, [set](host::Scene& s) { platform::PluginController::Create(s.World(), std::move(*set)); }});
    ASSERT_TRUE(engine->Start("Start"));
    engine->Frame(1.0f / 60);
    ASSERT_NE(platform::PluginController::Instance, nullptr);
  }
  void StartSimulated() { StartWith(platform::MakeSimulatedProviders(world)); }
  static platform::PluginController& Facade() { return *platform::PluginController::Instance; }

  std::vector<double> GoldClaims() const {
    std::vector<double> out;
    for (const Sent& s : Requests)
      if (s.Id == CCommon::MT_UPDATE_GOLD) out.push_back(s.Gold);
    return out;
  }
  // Searches for a substring in everything logged since SetUp. Clearing Requests does not clear
  // Log, so a line from an earlier step also matches.
  bool Logged(const std::string& line) const {
    for (const auto& l : Log)
      if (l.find(line) != std::string::npos) return true;
    return false;
  }

  // Shared with the simulated providers, so a test can set it before the start to shape creation,
  // or change it afterwards to shape the next call.
  std::shared_ptr<platform::SimulatedWorld> world = std::make_shared<platform::SimulatedWorld>();
  std::unique_ptr<host::Engine> engine;
  std::vector<Sent> Requests;
  std::vector<std::string> Log;
};

}  // namespace platformtest
