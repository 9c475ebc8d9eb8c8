// The arcade map: a way back home and the settings popup.
#pragma once
#include "host/component.h"
#include "host/scene.h"

namespace screens {

class PopupSettingController;

class MapController : public host::Component {
 public:
  PopupSettingController* PopupSetting = nullptr;
  void Awake() override;
  void OnButtonHome();
  void OnButtonSetting();
};

void BuildMap(host::Scene& scene);

}  // namespace screens
