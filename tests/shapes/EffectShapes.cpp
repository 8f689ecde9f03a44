// A module on the frame's roads, built once with every hook in the shape its road hands it (KELVANE_SHAPE 0), and
// once for each wrong shape below, which must fail to build: an effect that compiled with another road's shape
// would leave the audio unchanged.

#include "frame/FrameRoadBodies.h"
#include "frame/RampedFrameGains.h"

#ifndef KELVANE_SHAPE
    #define KELVANE_SHAPE 0
#endif

class ShapedModule : public FrameRoads<ShapedModule, MixOffPass::unchanged>
{
public:
    FxModuleFrame frame{-24.0f, 24.0f};
    RampedFrameGains gains;

private:
    friend FrameRoads;

#if KELVANE_SHAPE == 1
    // The per-sample effect giving nothing back.
    void effect (const FrameSample&, int) noexcept {}
#else
    float effect (const FrameSample& s, int) noexcept { return s.xi; }
#endif

#if KELVANE_SHAPE == 2
    // The stereo effect writing both samples in place, as a road that handed raw samples once took it.
    void stereoEffect (const FrameValues&, float& left, float& right) noexcept { left = right = 0.0f; }
#elif KELVANE_SHAPE == 3
    // The stereo effect taking the frame's values and both input-gained samples on their own.
    StereoSample stereoEffect (const FrameValues&, float left, float right) noexcept { return {left, right}; }
#else
    StereoSample stereoEffect (const StereoFrameSample& s) noexcept { return s.xi; }
#endif
};

template class FrameRoads<ShapedModule, MixOffPass::unchanged>;
