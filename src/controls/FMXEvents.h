#pragma once
// Event types of the instrument controls: one subscriber each, not raised when unassigned.

#include <functional>

class TFMXControl;

// OnChanged of the push and toggle buttons: the control and its new state.
using TFMXButtonChanged = std::function<void(TFMXControl* Sender, bool State)>;
// OnValueChanging / OnValueChanged of the track bar and the linear gauge.
using TFMXTrackBarValueChanged = std::function<void(TFMXControl* Sender, float Value)>;
