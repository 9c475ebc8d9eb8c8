/*
 * Moves a label's figure from one value to another: SetValueFx fixes the ends and the rate, and
 * Update adds each frame's share until the end is reached.
 */
#include "popups/fx_number.h"

#include <cmath>

#include "host/object.h"
#include "model/common.h"

namespace popups {

void FxNumber::SetValueFx(double v1, double v2, double Time) {
  double target = v1;
  Velocity = 0;
  if (Time > 0 && std::isfinite(Time) && std::isfinite(v1) && std::isfinite(v2)) {
    Velocity = (v2 - v1) / Time;
    target = v2;
  }
  Value = ValueFrom = v1;
  ValueTo = target;
  Show();
}

void FxNumber::Update(float frameTime) {
  if (std::fabs(ValueFrom - ValueTo) <= 0.00001) return;
  // From 195 to 0 in 1 s with 0.3 s frames, Value goes 136.5, 78, 19.5 and then -39, which is cut
  // to 0. Arrival also makes both ends equal, so later calls return at once.
  Value += Velocity * frameTime;
  if ((ValueTo > ValueFrom && Value >= ValueTo) || (ValueTo < ValueFrom && Value <= ValueTo)) Value = ValueFrom = ValueTo;
  Show();
}

void FxNumber::Show() {
  if (host::Label* l = GetObject().GetLabel()) l->Text = CCommon::MoneyFormat(Value);
}

}  // namespace popups
