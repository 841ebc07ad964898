// An example of an include against the layers: the store beneath the conversion.
#pragma once
#include "convert/convert.h"
