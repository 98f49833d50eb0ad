#pragma once
// The log hook of the wizard program and its debug window.
#include <functional>
#include <string>

#include "vcl/forms.h"

// Takes a routine name and a detail text. It has no effect in the program; tests can
// install a sink that receives every call.
void WriteLog(const std::string& routine, const std::string& detail);

using TLogSink = std::function<void(const std::string& routine, const std::string& detail)>;
void SetLogSink(TLogSink sink);   // an empty sink removes it

class TMemo;
class TStatusBar;

// The debug window: created at start-up, never shown, never written.
class TfrmLog : public TForm {
public:
    explicit TfrmLog(TComponent* owner);
    std::string ClassName() const override { return "TfrmLog"; }

    TMemo* memoLog = nullptr;
    TStatusBar* stbarLog = nullptr;

    void FormCreate(TObject* Sender);
};

extern TfrmLog* frmLog;
