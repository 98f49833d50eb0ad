/*
 * Forwards each WriteLog call to one replaceable sink held in a function-local static. It also
 * builds the debug window from its description and binds memoLog, stbarLog and FormCreate.
 */
#include "untLog.h"

#include "untLog.form.h"
#include "vcl/formdesc.h"

TfrmLog* frmLog = nullptr;

namespace {
TLogSink& Sink() {
    static TLogSink sink;
    return sink;
}
}  // namespace

void WriteLog(const std::string& routine, const std::string& detail) {
    // An empty std::function tests false, so with no sink installed each call is dropped.
    if (Sink()) Sink()(routine, detail);
}

void SetLogSink(TLogSink sink) { Sink() = std::move(sink); }

TfrmLog::TfrmLog(TComponent* owner) : TForm(owner) {
    Load(FrmLogDescription(), [this](TFormBinder& b) {
        b.Field("memoLog", memoLog);
        b.Field("stbarLog", stbarLog);
        b.Handler("FormCreate", [this](TObject* s) { FormCreate(s); });
    });
}

// Moves the window to 0,0 at its current size, replacing the Left 139 and Top 62 of its
// description.
void TfrmLog::FormCreate(TObject*) { SetBounds(0, 0, Width(), Height()); }
