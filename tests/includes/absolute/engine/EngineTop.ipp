// An engine file reaching the processor in core/ by an absolute path, past every include root.
#include "/home/developer/kelvane/core/PluginProcessor.h"
