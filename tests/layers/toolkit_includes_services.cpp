// Must not compile: the toolkit and the services are siblings; neither knows the other.
#include "services/registry.h"
