// Must not compile: the services do not know the app.
#include "app/my_app.h"
