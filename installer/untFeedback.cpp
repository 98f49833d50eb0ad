#include "untFeedback.h"

#include "vcl/formdesc.h"

TfrmFeedback* frmFeedback = nullptr;

TfrmFeedback::TfrmFeedback(TComponent* owner) : TForm(owner) {
    static const TFormDesc desc{"frmFeedback", 0, 0, 0, 0, {{"Caption", "Vault Seeker Deluxe Setup Feedback Module"}}, {}};
    Load(desc, [](TFormBinder&) {});
}
