#pragma once
// The system's own text for a Win32 error code, for the Windows implementations of every
// layer (built in the Windows build only).
#include <string>

// The message of the code, its trailing line break and blanks removed; empty when the
// system has no message for it.
std::string SystemErrorText(unsigned long code);
