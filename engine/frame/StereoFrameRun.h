#pragma once

#include "Lanes.h"

/** Lanes 0 and 1 of `lr` (FloatLanes, or the raw register DistortionModule still hands it), into `left` and
    `right`. */
template <typename Lanes> inline void storePair (Lanes lr, float& left, float& right) noexcept
{
    const FloatLanes pair (lr);
    left = pair.lane (0);
    right = pair.lane (1);
}
