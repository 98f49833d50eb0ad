#pragma once
// Support routines of the wizard program: what the machine offers, and version texts.
#include <cstdint>
#include <string>

// The install folder: fixed, on drive C: whatever the system drive, with a final backslash.
inline constexpr char kInstallDir[] = "C:\\VALTSEEK\\";
inline std::string InInstallDir(const std::string& name) { return kInstallDir + name; }

// Machine and folder detection. Each asks the platform afresh, keeps no state and reports
// failure in its result (an empty text, or 0 processors).
std::string GetOsDetected();     // "Windows XP (build 5.01.2600)"
std::string GetRamDetected();    // "512MB (301MB Free)"
std::string GetDesktopDir();
std::string GetCDLetter();       // "E:\"
std::string GetSystemDir();      // without a final backslash
std::string GetCurrentDir();     // the program file's folder, with a final backslash
std::string GetVDMVersion();
int32_t GetNumberOfCPUs();
std::string GetGlidosDir();
std::string GetVDMDir();
std::string GetProgramFiles();

// Version texts: "1.06 (build 1.0.6.92)" for FileVersion 1.0.6.92; "<unknown>" without a
// version block, "unknown" when it holds no FileVersion of the US-English 1252 table.
std::string GetVersion(const std::string& FileName);
std::string GetBuildVersion();
bool IsAlphaNumeric(char Ch);

// The other two areas of the support routines: file copy and payload extraction, and program
// starts with desktop copies.
#include "untUtilsFiles.h"
#include "untUtilsStart.h"
