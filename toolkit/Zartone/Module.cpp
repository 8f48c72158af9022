// Zartone.dll: see Zartone.h for what the library offers.
#include "Zartone.h"
