// The one application object. Constructed before the program's other static objects.
#include "viewer/internet_control_app.h"

InternetControlApp theApp __attribute__((init_priority(101)));
