#include "untFeedback.h"

#include <cstdlib>
#include <string_view>

#include "untFeedback.form.h"
#include "untLog.h"
#include "untProgress.h"
#include "untUtils.h"
#include "vcl/streams.h"

// The feedback endpoint, a setting of the build (installer/CMakeLists.txt).
#ifndef VS_FEEDBACK_HOST
#define VS_FEEDBACK_HOST "vs1.example.org"
#endif
// Connect and reply limits of the request in milliseconds; only a test build sets others.
#ifndef VS_FEEDBACK_TIMEOUT_MS
#define VS_FEEDBACK_TIMEOUT_MS 30000
#endif

TfrmFeedback* frmFeedback = nullptr;

// The value may carry a ":port" suffix; SendClick splits it off.
const char* FeedbackHost() { return VS_FEEDBACK_HOST; }

namespace {
const char* const kAttempting = "Attempting to connect to remote server...";
const char* const kCouldNotConnect = "Could not connect to the server.";
const char* const kServerBusy = "Could not send your comments, server busy.";
// The progress bar runs from 0 to 8 in steps of 1. A finished request sets the position to Max -
// 1, which is 7.
const int kProgressSteps = 8;
// The final status stays visible for 3000 ms before the progress form is hidden.
const unsigned kLastStatusMs = 3000;

// The client's status as the user reads it: its four plain moments in words of the program,
// anything else as the client words it.
std::string StatusShown(const std::string& text) {
    // Keys are upper case and are compared with the upper-cased text, so "Connected." matches and
    // shows "Sending your comments to the author...". Any text not in the table is shown
    // unchanged.
    static const struct { std::string_view key, shown; } kMapped[] = {
        {"NOT CONNECTED.", "Disconnected."},
        {"DISCONNECTING FROM .", "Disconnected."},
        {"CONNECTED.", "Sending your comments to the author..."},
        {"CHUNK STARTED", "Waiting for server response..."},
    };
    std::string upper = UpperCase(text);
    for (const auto& m : kMapped)
        if (upper == m.key) return std::string(m.shown);
    return text;
}
}  // namespace

TfrmFeedback::TfrmFeedback(TComponent* owner) : TForm(owner) {
    Load(FrmFeedbackDescription(), [this](TFormBinder& b) {
        b.Field("gbFeedback", gbFeedback);
        b.Field("lblComments", lblComments);
        b.Field("memoComments", memoComments);
        b.Field("bvlMiddle", bvlMiddle);
        b.Field("cbxFeedback", cbxFeedback);
        b.Field("lblMail", lblMail);
        b.Field("edtEMail", edtEMail);
        b.Field("btnSend", btnSend);
        b.Field("btnClose", btnClose);
        b.Handler("SendClick", [this](TObject* s) { SendClick(s); });
        b.Handler("CloseClick", [this](TObject* s) { CloseClick(s); });
        b.Handler("RequestFeedbackClick", [this](TObject* s) { RequestFeedbackClick(s); });
        b.Handler("CommentsChange", [this](TObject* s) { CommentsChange(s); });
        b.KeyHandler("FormKeyPress", [this](TObject* s, char& k) { FormKeyPress(s, k); });
    });
    HTTP.RecvBufferSize = 256;
    HTTP.Request.Accept = "text/html, */*";
    HTTP.Request.UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
    // The connect and read limits use the same value, 30000 ms unless the build sets another.
    HTTP.ConnectTimeout = HTTP.ReadTimeout = VS_FEEDBACK_TIMEOUT_MS;
    HTTP.OnStatus = [this](TIdHTTP* s, TIdStatus st, const std::string& t) { HTTPStatus(s, st, t); };
    HTTP.OnWork = [this](TIdHTTP* s, TWorkMode m, int n) { HTTPWork(s, m, n); };
}

std::string TfrmFeedback::FeedbackAnswer() { return cbxFeedback->Checked() ? "Yes" : "No"; }

// Characters that IsAlphaNumeric accepts pass through, a space becomes '+', and every other byte
// becomes % and two upper-case hex digits. For example, "a b/" becomes "a+b%2F", since '/' is
// 0x2F: 0x2F >> 4 is 2 and 0x2F & 15 is 15, giving 'F'. The cast to unsigned char keeps bytes
// above 127 from indexing kHex with a negative value.
std::string TfrmFeedback::UrlEncode(const std::string& Text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (char ch : Text) {
        auto c = static_cast<unsigned char>(ch);
        if (IsAlphaNumeric(ch)) {
            result += ch;
        } else if (c == ' ') {
            result += '+';
        } else {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result;
}

std::string TfrmFeedback::FeedbackUrl() {
    // One statement per key: the machine's facts are asked for in the order of the keys.
    std::string query = "comment=" + UrlEncode(memoComments->Text());
    query += "&feedback=" + FeedbackAnswer();
    query += "&email=" + UrlEncode(edtEMail->Text());
    query += "&vdmversion=" + UrlEncode(GetVDMVersion());
    query += "&vsdsversion=" + UrlEncode(GetBuildVersion());
    query += "&windows=" + UrlEncode(GetOsDetected());
    query += "&memory=" + UrlEncode(GetRamDetected());
    return std::string("http://") + FeedbackHost() + "/contact.php?" + query;
}

void TfrmFeedback::SendClick(TObject* Sender) {
    // A second click queued before the form is disabled (or during the last status) comes in
    // through the messages let through below: one request per Send, so it does nothing.
    if (sending_) return;
    sending_ = true;
    // The destructor clears sending_ on every way out of SendClick, including a thrown exception,
    // so a failed send never blocks the next one.
    struct Sent {
        bool& flag;
        ~Sent() { flag = false; }
    } sent{sending_};
    WriteLog("TfrmFeedback.SendClick", Sender->ClassName());
    Screen->SetCursor(TCursor::crHourGlass);
    Application->ProcessMessages();
    SetEnabled(false);
    frmProgress->SetStatus("");
    frmProgress->SetPosition(0);
    frmProgress->SetMax(kProgressSteps);
    frmProgress->SetStep(1);
    frmProgress->Show();

    std::string host = FeedbackHost();
    HTTP.Port = 80;
    // Given "host:8080", Port becomes 8080 and Host becomes "host". With no colon, Port stays 80.
    // std::atoi yields 0 if no number follows the colon.
    if (size_t colon = host.find(':'); colon != std::string::npos) {
        HTTP.Port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    HTTP.Host = host;
    frmProgress->SetStatus(kAttempting);

    try {
        // An exception from Get or Disconnect lands in the outer catch and shows the
        // could-not-connect text. The reply itself becomes the final status, word for word.
        std::string reply = HTTP.Get(FeedbackUrl());
        HTTP.Disconnect();
        try {
            frmProgress->SetPosition(frmProgress->GetMax() - 1);
            frmProgress->SetStatus(reply);
        } catch (...) {
            // Whatever failed, the request ends with a full bar.
            frmProgress->SetPosition(frmProgress->GetMax() - 1);
            frmProgress->SetStatus(kServerBusy);
        }
    } catch (...) {
        HTTP.Disconnect();
        frmProgress->SetPosition(frmProgress->GetMax() - 1);
        frmProgress->SetStatus(kCouldNotConnect);
    }

    SetEnabled(true);
    // SleepMs blocks the thread, so nothing is repainted or handled during these 3000 ms.
    SleepMs(kLastStatusMs);   // the last status stays on screen, the program does not answer
    Screen->SetCursor(TCursor::crDefault);
    Application->ProcessMessages();
    frmProgress->Hide();
    // Focus returns to the form's active control only if it can still take it after the form is
    // enabled again.
    if (TWinControl* c = ActiveControl(); c && c->CanFocus()) c->SetFocus();
}

void TfrmFeedback::CloseClick(TObject* Sender) {
    WriteLog("TfrmFeedback.CloseClick", Sender->ClassName());
    Close();
}

void TfrmFeedback::RequestFeedbackClick(TObject* Sender) {
    WriteLog("TfrmFeedback.RequestFeedbackClick", Sender->ClassName());
    bool answer = cbxFeedback->Checked();
    // The e-mail field's colour and enabled state follow the checkbox, so it is greyed out while
    // no answer is requested.
    edtEMail->SetColor(answer ? clWindow : clBtnFace);
    edtEMail->SetEnabled(answer);
}

// Send is enabled only while the comment memo holds text. An empty comment can therefore not be
// sent from the button.
void TfrmFeedback::CommentsChange(TObject*) { btnSend->SetEnabled(!memoComments->Text().empty()); }

void TfrmFeedback::FormKeyPress(TObject*, char& Key) {
    if (Key == 27) Close();
}

void TfrmFeedback::HTTPStatus(TIdHTTP*, TIdStatus, const std::string& asStatusText) {
    WriteLog("TfrmFeedback.HTTPStatus", asStatusText);
    // Each status from the HTTP client is logged in its raw wording before StatusShown maps it for
    // the progress form.
    frmProgress->SetStatus(StatusShown(asStatusText));
}

void TfrmFeedback::HTTPWork(TIdHTTP*, TWorkMode, int AWorkCount) {
    WriteLog("TfrmFeedback.HTTPWork", std::to_string(AWorkCount));
    // Pumping messages during the transfer keeps the progress form painting. It also delivers
    // queued clicks, which the sending_ check in SendClick turns away.
    Application->ProcessMessages();
}
