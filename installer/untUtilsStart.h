#pragma once
// Program starts and desktop copies of the install folder's prepared files.
#include <cstdint>
#include <string>

// Opens FileName (a program, document, shell link or web address) through the shell's
// "open" action and returns at once: true when the shell refused it, false when it took it.
bool StartApplication(const std::string& FileName);

// Starts CommandLine as a new process in its own console with the show state ShowWindow
// and waits for it to end without a time limit: its exit code, or -1 when it could not be
// started (a command line longer than 512 characters is refused the same way).
int32_t RunAndWait(const std::string& CommandLine, uint16_t ShowWindow);

// Copies "C:\VALTSEEK\" + FileName to the desktop as LinkName (as FileName when LinkName is
// empty), replacing a file of that name; a failed copy shows the warning box
// "Failed to create desktop shortcut".
void CreateDesktopShortcut(const std::string& FileName, const std::string& LinkName);

// Deletes the desktop file LinkName when it is there, whatever its attributes.
void DeleteDesktopShortcut(const std::string& LinkName);
