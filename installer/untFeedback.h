#pragma once
// The feedback form: the user's comments, an optional answer address and a few facts about
// the machine, sent to the feedback endpoint with one HTTP GET while the progress window
// shows how it goes.
#include <string>

#include "http/http.h"
#include "vcl/controls.h"
#include "vcl/forms.h"

class TfrmFeedback : public TForm {
public:
    explicit TfrmFeedback(TComponent* owner);
    std::string ClassName() const override { return "TfrmFeedback"; }

    TGroupBox* gbFeedback = nullptr;
    TLabel* lblComments = nullptr;
    TMemo* memoComments = nullptr;
    TBevel* bvlMiddle = nullptr;
    TCheckBox* cbxFeedback = nullptr;
    TLabel* lblMail = nullptr;
    TEdit* edtEMail = nullptr;
    TBitBtn* btnSend = nullptr;
    TBitBtn* btnClose = nullptr;
    TIdHTTP HTTP;

    void SendClick(TObject* Sender);
    void CloseClick(TObject* Sender);
    void RequestFeedbackClick(TObject* Sender);
    void CommentsChange(TObject* Sender);
    void FormKeyPress(TObject* Sender, char& Key);
    void HTTPStatus(TIdHTTP* axSender, TIdStatus axStatus, const std::string& asStatusText);
    void HTTPWork(TIdHTTP* Sender, TWorkMode AWorkMode, int AWorkCount);

    // "Yes" when an answer is asked for, else "No".
    std::string FeedbackAnswer();
    // The request's URL: the feedback host, "/contact.php" and the seven keys in their order.
    std::string FeedbackUrl();
    // Letters and digits stay, a blank becomes "+", every other byte "%XX" (upper-case hex).
    static std::string UrlEncode(const std::string& Text);

private:
    bool sending_ = false;   // a SendClick runs: the messages it lets through may click again
};

extern TfrmFeedback* frmFeedback;

// The feedback endpoint, a setting of the build: a host name or address, optionally with
// ":port" (a test build's local server); the port is 80 otherwise.
const char* FeedbackHost();
