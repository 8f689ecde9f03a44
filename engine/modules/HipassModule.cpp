#include "HipassModule.h"

template class SlopedFilterModule<PassBand::high>;
