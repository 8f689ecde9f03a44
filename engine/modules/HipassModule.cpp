#include "modules/HipassModule.h"

template class SlopedFilterModule<PassBand::high>;
