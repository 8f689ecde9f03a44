#pragma once

#include "modules/SlopedFilterModule.h"

/** Resonant low-pass filter of selectable slope, followed by a soft clipper. */
using LopassModule = SlopedFilterModule<PassBand::low>;
