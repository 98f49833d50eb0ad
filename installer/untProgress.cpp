#include "untProgress.h"

#include "vcl/formdesc.h"

TfrmProgress* frmProgress = nullptr;

TfrmProgress::TfrmProgress(TComponent* owner) : TForm(owner) {
    static const TFormDesc desc{"frmProgress", 0, 0, 0, 0, {{"Caption", ""}}, {}};
    Load(desc, [](TFormBinder&) {});
}
