#pragma once
// The program entry of VSDSSVCS.EXE: installs or removes the service (switches INSTALL,
// UNINSTALL, SILENT) or runs it under the service control manager. Returns the exit code.
int ServiceProgramMain();
