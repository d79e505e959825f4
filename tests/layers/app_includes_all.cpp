// Must compile: the app sees its own headers and those of the layers it builds on.
#include "app/catalogo.h"
#include "decoder/image_decoder.h"
#include "services/registry.h"
#include "toolkit/theme.h"
