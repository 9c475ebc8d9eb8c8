// A label that counts from one figure to another at a constant rate (stake boards, payouts).
#pragma once

#include "host/component.h"

namespace popups {

class FxNumber : public host::Component {
 public:
  double Value = 0;
  double ValueFrom = 0;
  double ValueTo = 0;
  double Velocity = 0;  // units per second

  // Counts from v1 to v2 within Time seconds; without a positive time it shows v1 and stays.
  void SetValueFx(double v1, double v2, double Time);
  void Update(float frameTime) override;

 private:
  void Show();
};

}  // namespace popups
