#include "modules/LopassModule.h"

template class SlopedFilterModule<PassBand::low>;
