// The wizard's side actions: Info, Read Me, the author link and the web links.
#include "untMainLinks.h"

#include "os/sys.h"
#include "untAbout.h"
#include "untFeedback.h"
#include "untLog.h"
#include "untMain.h"
#include "untUtils.h"
#include "untUtilsStart.h"
#include "vcl/dialogs.h"

void TfrmMain::InfoClick(TObject* Sender) {
    WriteLog("TfrmMain.InfoClick", Sender->ClassName());
    frmAbout->ShowModal();
}

void TfrmMain::ZandorClick(TObject* Sender) {
    WriteLog("TfrmMain.ZandorClick", Sender->ClassName());
    frmFeedback->ShowModal();
}

void TfrmMain::LinkClick(TObject* Sender) {
    WriteLog("TfrmMain.LinkClick", Sender->ClassName());
    // The link's address is its hint, which it also shows as its tooltip.
    if (auto* label = dynamic_cast<TLabel*>(Sender)) StartApplication(label->Hint);
    if (auto* panel = dynamic_cast<TPanel*>(Sender)) StartApplication(panel->Hint);
}

void TfrmMain::ReadMeClick(TObject* Sender) {
    WriteLog("TfrmMain.ReadMeClick", Sender->ClassName());
    std::string path = GetCurrentDir() + "readme.txt";
    if (os::FileExists(path))
        StartApplication(path);
    else
        MessageDlg("Could not display ReadMe file because the following file could not be found:\r\n\r\n" + path,
                   TMsgDlgType::mtWarning, mbOK);
}
