// Must not compile: the toolkit does not know the app.
#include "app/catalogo.h"
