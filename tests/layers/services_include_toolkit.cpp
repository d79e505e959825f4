// Must not compile: the services do not know the toolkit.
#include "toolkit/theme.h"
