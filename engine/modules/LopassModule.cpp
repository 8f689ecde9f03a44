/*
 * Instantiates the low-pass sloped filter and its frame roads.
 */
#include "modules/LopassModule.h"

#include "frame/FrameRoadBodies.h"

template class SlopedFilterModule<PassBand::low>;
template class FrameRoads<LopassModule>;
