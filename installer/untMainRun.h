#pragma once
// The install run's file sequence as one table, in the order the run works through it, and
// the stand-ins that tests put in place of the two runs.
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TfrmMain;

struct TInstallRow {
    enum TKind {
        Extract,          // the payload to Target
        ExtractProfile,   // the same, then the idle priority into the launch profile Target
        Copy,             // the file to Target (a file path, or the install folder)
        Record,           // the record value under the key Target
        Folder,           // Target and its missing parents, when it is not a folder yet
    };
    using TChosen = std::string (*)(const TfrmMain&);

    // A row with a fixed payload name, or a copy of the game CD's file Name.
    TInstallRow(const char* condition, bool (*when)(const TfrmMain&), TKind kind, const char* name,
                std::string target)
        : Condition(condition), When(when), Kind(kind), Name(name), Target(std::move(target)) {}
    // A row whose payload name, copy source or record value the choices make.
    TInstallRow(const char* condition, bool (*when)(const TfrmMain&), TKind kind, TChosen chosen,
                std::string target)
        : Condition(condition), When(when), Kind(kind), Chosen(chosen), Target(std::move(target)) {}
    // A folder row.
    TInstallRow(const char* condition, bool (*when)(const TfrmMain&), TKind kind, std::string target)
        : Condition(condition), When(when), Kind(kind), Target(std::move(target)) {}

    // The payload name, the copy's source (the CD root + Name) or the record value.
    std::string What(const TfrmMain& f) const;

    const char* Condition;                  // as the choices read, for messages
    bool (*When)(const TfrmMain&);          // of the captured choices
    TKind Kind;
    const char* Name = nullptr;             // fixed payload name, or the CD file's name
    TChosen Chosen = nullptr;               // else: made from the choices
    std::string Target;
};

const std::vector<TInstallRow>& InstallSequence();

// Stand-ins for the two runs, for the tests of the navigation and the pages: they walk the
// wizard on a machine without the game CD or an install folder. Empty in the program. When
// one is set, its run logs its start as always and then calls it instead of doing its work.
extern std::function<bool(TfrmMain&)> InstallRunStandIn;
extern std::function<void(TfrmMain&)> FinishRunStandIn;
