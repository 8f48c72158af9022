// Zarglow.dll: see Zarglow.h for what the library offers.
#include "Zarglow.h"
