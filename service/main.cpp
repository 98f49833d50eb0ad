// VSDSSVCS.EXE: a GUI-subsystem program without a window of its own.
#include "vsdssvcs.h"

int main() { return ServiceProgramMain(); }
