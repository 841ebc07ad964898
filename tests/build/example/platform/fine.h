// An example of an include within the layers.
#pragma once
#include "platform/cstring.h"
