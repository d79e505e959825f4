// Must not compile: the decoder (and the helper process it builds) knows nothing of the
// toolkit's widgets or network.
#include "toolkit/image_loader.h"
