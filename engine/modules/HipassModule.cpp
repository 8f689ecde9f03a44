/*
 * Instantiates the high-pass sloped filter and its frame roads.
 */
#include "modules/HipassModule.h"

#include "frame/FrameRoadBodies.h"

template class SlopedFilterModule<PassBand::high>;
template class FrameRoads<HipassModule>;
