#include "LopassModule.h"

template class SlopedFilterModule<PassBand::low>;
