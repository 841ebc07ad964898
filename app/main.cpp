// The converter's entry point.
#include "app/resources.h"
#include "app/telvane_app.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv, &TelvaneResources()); }
