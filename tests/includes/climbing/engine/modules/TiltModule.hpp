// A module header with an extension the engine does not use, reaching the engine's top past its layer's root.
#include "../StutterEngine.h"
