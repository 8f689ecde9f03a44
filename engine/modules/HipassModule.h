#pragma once

#include "modules/SlopedFilterModule.h"

/** Resonant high-pass filter of selectable slope, followed by a soft clipper. */
using HipassModule = SlopedFilterModule<PassBand::high>;
