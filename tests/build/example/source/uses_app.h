// An example of an include against the layers in angle brackets: the
// source recordsets above the program.
#pragma once
#include <app/mainfrm.h>
