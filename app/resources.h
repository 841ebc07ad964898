// The program's resources as data, in one place: strings, the menu, the
// accelerator table, the two dialog templates and the version information.
// main() hands TelvaneResources() to AfxWinMain.
#pragma once

#include "app/resource_ids.h"
#include "framework/resource.h"

const ResourceTable& TelvaneResources();
