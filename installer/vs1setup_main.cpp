// VS1SETUP.EXE: reads no command-line argument.
#include "vs1setup.h"

int main() { return WizardProgramMain(); }
