#include "devices/MobilePhone.h"

// The phone interface has no code of its own; this file gives it its meta-object.
