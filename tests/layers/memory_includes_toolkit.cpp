// Must not compile: the allocator's policy knows no layer above it.
#include "toolkit/toolkit.h"
