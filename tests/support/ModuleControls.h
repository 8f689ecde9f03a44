#pragma once

#include "FxModuleFrame.h"

/** Sets both ends of a start/end pair, so the control holds one value over the whole slice or cycle. */
inline void setConstant (SweptControl& control, float value)
{
    control.setStart (value);
    control.setEnd (value);
}
