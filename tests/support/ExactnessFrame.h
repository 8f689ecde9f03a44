#pragma once

#include "frame/FxModuleFrame.h"

/** The frame the exactness checks sweep: Refresh mode, mix 100 to 60 %, input gain +24 to -12 dB and output gain
    -24 to +6 dB, so a full-scale signal drives the module as hard as the gains allow at the cycle's start. */
inline void sweepFrameForExactness (FxModuleFrame& frame)
{
    frame.follow.set (1.0f);
    frame.mix.setStart (100.0f);
    frame.mix.setEnd (60.0f);
    frame.inputGain.setStart (24.0f);
    frame.inputGain.setEnd (-12.0f);
    frame.outputGain.setStart (-24.0f);
    frame.outputGain.setEnd (6.0f);
}
