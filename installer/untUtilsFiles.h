#pragma once
// File copy and payload extraction with the install page's progress display: the per-file
// bar, the total bar and the file-name label, in that order after source and target.
#include <cstdint>
#include <string>

class TProgressBar;
class TLabel;

// True when every attribute bit of Mask is set on Path; a missing path has none.
bool FileHasAttr(const std::string& Path, uint16_t Mask);

// Copies the file Source to Dest (a file path, or a folder into which the file keeps its
// name) in 64 KiB blocks, letting pending messages through after each. A missing source, a
// source that cannot be opened, a target that cannot be created, or a read or write that
// fails during the copy shows the copy's error box.
void FileCopy(const std::string& Source, const std::string& Dest, TProgressBar* FileBar,
              TProgressBar* TotalBar, TLabel* FileLabel);

// Writes the RCDATA resource ResName of the program's own module to FileName unchanged;
// false when anything failed.
bool ExtractRcData(const std::string& FileName, const std::string& ResName, TProgressBar* FileBar,
                   TProgressBar* TotalBar, TLabel* FileLabel);
