// Zarview.dll: see Zarview.h for what the library offers.
#include "Zarview.h"
