#pragma once
// The install run's file sequence as one table, in the order the run works through it.
#include <string>
#include <vector>

class TfrmMain;

struct TInstallRow {
    enum TKind {
        Extract,          // the payload What to Target
        ExtractProfile,   // the same, then the idle priority into the launch profile Target
        Copy,             // the file What to Target (a file path, or the install folder)
        Record,           // the record value What under the key Target
        Folder,           // Target and its missing parents, when it is not a folder yet
    };
    const char* Condition;                   // as the choices read, for messages
    bool (*When)(const TfrmMain&);           // of the captured choices
    TKind Kind;
    std::string (*What)(const TfrmMain&);    // payload name, copy source or record value
    const char* Target;
};

const std::vector<TInstallRow>& InstallSequence();
