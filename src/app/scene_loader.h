// Scene switching: LoadScene hides the global popups and replaces the scene; LoadSceneHome loads
// "Home" asynchronously after a sign-in and asks for the featured tables once the load activates.
// The first SceneLoader created registers itself (for the layers below as model::ISceneLoader too); it
// lives on the process-wide start-up object.
#pragma once
#include <cstdint>
#include <string>

#include "host/component.h"
#include "host/timers.h"
#include "model/app_links.h"

class SceneLoader : public host::Component, public host::HasInstance<SceneLoader>, public model::ISceneLoader {
 public:
  using host::HasInstance<SceneLoader>::Instance;

  bool IsLoadHomeDone = false;

  void Awake() override;
  void OnDestroy() override;

  void LoadScene(const std::string& Name) override;
  void LoadSceneHome() override;

 private:
  host::Routine LoadHomeAsync(std::uint64_t Generation);
  std::uint64_t generation_ = 0;  // a newer home load ends the routine of an older one
  core::Registration<model::ISceneLoader> loaderLink_;
};
