/*
 * Sets the title, creates the five forms in order, runs the message loop until it ends, then
 * destroys the forms and returns 0 in every case.
 */
#include "vs1setup.h"

#include "untAbout.h"
#include "untFeedback.h"
#include "untLog.h"
#include "untMain.h"
#include "untProgress.h"
#include "vcl/forms.h"

int WizardProgramMain() {
    Application->Initialize();
    Application->SetTitle("VS1 Deluxe Setup");
    Application->CreateForm(frmMain);
    Application->CreateForm(frmAbout);
    Application->CreateForm(frmFeedback);
    Application->CreateForm(frmProgress);
    Application->CreateForm(frmLog);
    Application->Run();
    Application->DestroyForms();
    return 0;
}
