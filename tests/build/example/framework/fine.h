// An example of an include within the layers: the framework above the
// system seams.
#pragma once
#include "platform/ansi_text.h"
