#pragma once
// The progress window of the feedback request: one status line above a bar, on top of the
// other windows, with no input of its own.
#include <string>

#include "vcl/controls.h"
#include "vcl/forms.h"

class TfrmProgress : public TForm {
public:
    explicit TfrmProgress(TComponent* owner);
    std::string ClassName() const override { return "TfrmProgress"; }

    TPanel* pnlProgress = nullptr;
    TLabel* lblStatus = nullptr;
    TProgressBar* pgbarProgress = nullptr;

    int GetMax();
    void SetMax(int Value);
    void SetStep(int Value);
    void SetPosition(int Value);
    // Shows Text, lets the program repaint (other handlers may run meanwhile), then advances
    // the bar one step, past the maximum back to the minimum.
    void SetStatus(const std::string& Text);
};

extern TfrmProgress* frmProgress;
