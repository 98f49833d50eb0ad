// The feedback form: its controls' rules, the request it builds, and the course of the
// request in the progress window, against the scripted HTTP client.
#include "feedback_forms.h"

namespace {

using Events = std::vector<http_host::Event>;
using Texts = std::vector<std::string>;

// Builds a status event whose text is what HttpStatusText gives for the status and its argument.
http_host::Event St(TIdStatus s, const std::string& argument = {}) {
    return http_host::Status(s, HttpStatusText(s, argument));
}

const char* const kAddress = "10.0.0.1";
// The disconnect events that end every reply unless a case gives its own.
const Events kClosing = {St(TIdStatus::hsDisconnecting, kAddress), St(TIdStatus::hsDisconnected)};
const char* const kSending = "Sending your comments to the author...";
const char* const kWaiting = "Waiting for server response...";
const char* const kAttempting = "Attempting to connect to remote server...";
const char* const kNoServer = "Could not connect to the server.";

class FeedbackForm : public FeedbackModule {
protected:
    void SetUp() override {
        FeedbackModule::SetUp();
        f = frmFeedback;
        f->Show();
        log.clear();
    }
    // The user types the comments and clicks Send; the request runs to its end.
    void Send(const std::string& comments = "Great setup!") {
        // The button is enabled only when the comments are not empty, so typing comes before the
        // click.
        f->memoComments->UserType(comments);
        ASSERT_TRUE(f->btnSend->Enabled());
        f->btnSend->UserClick();
    }
    // Reply queues a successful course with the given body. Fail queues the same course with a
    // failure text and no body.
    static void Reply(const Events& events, const std::string& body, const Events& closing = kClosing) {
        http_host::QueueReply({events, std::nullopt, body, closing});
    }
    static void Fail(const Events& events, const std::string& failure, const Events& closing = kClosing) {
        http_host::QueueReply({events, failure, "", closing});
    }
    int Position() const { return frmProgress->pgbarProgress->Position(); }

    TfrmFeedback* f = nullptr;
};

}  // namespace

TEST_F(FeedbackForm, UrlEncodeKeepsOnlyLettersAndDigits) {
    // Only ASCII letters and digits pass unchanged. A space becomes '+', and every other byte
    // becomes % and two upper-case hex digits of its unsigned value, so \xE9 gives %E9. An
    // embedded NUL is encoded rather than ending the text.
    const struct { std::string text, encoded; } cases[] = {
        {"", ""},
        {"a b", "a+b"},
        {"  ", "++"},
        {"@", "%40"},
        {".", "%2E"},
        {"1.0.6.92", "1%2E0%2E6%2E92"},
        {"\r\n", "%0D%0A"},
        {"\xE9", "%E9"},
        {"\x80\xFF\x7F", "%80%FF%7F"},
        {"+", "%2B"},
        {"-_.~", "%2D%5F%2E%7E"},
        {"%&=?/#", "%25%26%3D%3F%2F%23"},
        {std::string("a\0b", 3), "a%00b"},
        {"AZaz09", "AZaz09"},
        {"Windows XP (build 5.01.2600)", "Windows+XP+%28build+5%2E01%2E2600%29"},
    };
    for (const auto& c : cases) EXPECT_EQ(TfrmFeedback::UrlEncode(c.text), c.encoded) << "text: " << c.text;
}

TEST_F(FeedbackForm, TheRequestCarriesTheSevenKeysInOrder) {
    // Checking and then unchecking the box makes feedback go as No, while the typed address still
    // goes out.
    f->cbxFeedback->UserClick();
    f->edtEMail->UserType("me@example.org");
    f->cbxFeedback->UserClick();   // unchecked again: the address still goes
    Reply({St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)}, "Thanks");
    Send("Hello world\r\nIt works: 100%!");
    ASSERT_EQ(http_host::Requests().size(), 1u);
    const http_host::RequestRecord& r = http_host::Requests()[0];
    // The keys run comment, feedback, email, vdmversion, vsdsversion, windows, memory. vdmversion
    // is empty, and the other facts come from the simulated machine.
    EXPECT_EQ(r.url, std::string("http://") + FeedbackHost() +
                         "/contact.php?comment=Hello+world%0D%0AIt+works%3A+100%25%21&feedback=No"
                         "&email=me%40example%2Eorg&vdmversion=&vsdsversion=1%2E0%2E6%2E92"
                         "&windows=Windows+XP+%28build+5%2E01%2E2600%29&memory=513MB+%28257MB+Free%29");
    EXPECT_EQ(r.port, 80);
    EXPECT_NE(r.head.find("\r\nAccept: text/html, */*\r\n"), std::string::npos) << r.head;
    EXPECT_NE(r.head.find("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"), std::string::npos) << r.head;
    // The facts are asked for in the order of their keys.
    Texts asked;
    // The routines are taken from the log in the order in which they were called.
    for (const auto& [routine, detail] : log)
        if (routine == "GetVDMVersion" || routine == "GetBuildVersion" || routine == "GetOsDetected" ||
            routine == "GetRamDetected")
            asked.push_back(routine);
    EXPECT_EQ(asked, (Texts{"GetVDMVersion", "GetBuildVersion", "GetOsDetected", "GetRamDetected"}));
    EXPECT_EQ(f->edtEMail->Text(), "me@example.org") << "nothing is reset by a request";
    EXPECT_EQ(f->memoComments->Text(), "Hello world\r\nIt works: 100%!");
}

TEST_F(FeedbackForm, ACheckedBoxAsksForAnAnswer) {
    f->cbxFeedback->UserClick();
    Reply({}, "");
    Send();
    ASSERT_EQ(http_host::Requests().size(), 1u);
    EXPECT_NE(http_host::Requests()[0].url.find("&feedback=Yes&email=&vdmversion="), std::string::npos);
}

TEST_F(FeedbackForm, StatusTextsAreMappedWithoutRegardToCase) {
    // A received text is replaced only when it matches one of four texts as a whole, ignoring
    // case. Not connected. and Disconnecting from . (a disconnect with no address) become
    // Disconnected. Connected. becomes the sending text, and Chunk Started becomes the waiting
    // text. A missing period or a leading space leaves the text unchanged.
    const struct { std::string received, shown; } cases[] = {
        {"Not connected.", "Disconnected."},
        {"NOT CONNECTED.", "Disconnected."},
        {"nOT cOnNeCtEd.", "Disconnected."},
        {"Disconnecting from .", "Disconnected."},
        {"DISCONNECTING from .", "Disconnected."},
        {"Connected.", kSending},
        {"connected.", kSending},
        {"Chunk Started", kWaiting},
        {"chunk STARTED", kWaiting},
        {"Disconnecting from 10.0.0.1.", "Disconnecting from 10.0.0.1."},
        {"Resolving hostname vs1.example.org.", "Resolving hostname vs1.example.org."},
        {"Connecting to 10.0.0.1.", "Connecting to 10.0.0.1."},
        {"Connected", "Connected"},
        {" Connected.", " Connected."},
        {"Not connected", "Not connected"},
        {"Chunk Started.", "Chunk Started."},
        {"", ""},
    };
    // A max of 100 with a step of 1 leaves room for every case, so the position counts the calls.
    frmProgress->SetMax(100);
    frmProgress->SetStep(1);
    frmProgress->SetPosition(0);
    int n = 0;
    for (const auto& c : cases) {
        log.clear();
        f->HTTPStatus(&f->HTTP, TIdStatus::hsStatusText, c.received);
        EXPECT_EQ(frmProgress->lblStatus->Caption(), c.shown) << "received: " << c.received;
        EXPECT_EQ(Logged("TfrmFeedback.HTTPStatus"), Texts{c.received}) << "logged as received";
        EXPECT_EQ(Position(), ++n) << "each status advances the bar";
    }
}

TEST_F(FeedbackForm, EveryOutcomeEndsWithItsLastStatusOnAFullBar) {
    // The course has two statuses, then one write and two reads of work. The chunked variant adds
    // a Chunk Started status right after the write.
    const Events reply = {St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected),
                          http_host::Work(TWorkMode::wmWrite, 310), http_host::Work(TWorkMode::wmRead, 256),
                          http_host::Work(TWorkMode::wmRead, 402)};
    Events chunked = reply;
    chunked.insert(chunked.begin() + 3, St(TIdStatus::hsStatusText, HttpChunkStarted));
    Events restless = {St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)};
    // With these six, there are 11 statuses after the attempt, more than the bar's 8 steps.
    for (int i = 0; i < 6; ++i) restless.push_back(St(TIdStatus::hsStatusText, HttpChunkStarted));
    const struct {
        const char* name;
        http_host::Reply reply;
        Texts statuses;   // after the empty one and the attempt
    } cases[] = {
        {"reply", {reply, std::nullopt, "Thank you!", kClosing},
         {"Connecting to 10.0.0.1.", kSending, "Disconnecting from 10.0.0.1.", "Disconnected.", "Thank you!"}},
        {"chunked reply", {chunked, std::nullopt, "Thanks", kClosing},
         {"Connecting to 10.0.0.1.", kSending, kWaiting, "Disconnecting from 10.0.0.1.", "Disconnected.", "Thanks"}},
        {"empty reply", {reply, std::nullopt, "", kClosing},
         {"Connecting to 10.0.0.1.", kSending, "Disconnecting from 10.0.0.1.", "Disconnected.", ""}},
        {"more statuses than the bar has steps", {restless, std::nullopt, "OK", kClosing},
         {"Connecting to 10.0.0.1.", kSending, kWaiting, kWaiting, kWaiting, kWaiting, kWaiting, kWaiting,
          "Disconnecting from 10.0.0.1.", "Disconnected.", "OK"}},
        {"error status", {{St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)},
                          "HTTP/1.1 404 Not Found", "", kClosing},
         {"Connecting to 10.0.0.1.", kSending, "Disconnecting from 10.0.0.1.", "Disconnected.", kNoServer}},
        {"connection refused", {{St(TIdStatus::hsConnecting, kAddress)}, "Connection refused", "",
                                {St(TIdStatus::hsDisconnecting), St(TIdStatus::hsDisconnected)}},
         {"Connecting to 10.0.0.1.", "Disconnected.", "Disconnected.", kNoServer}},
        {"name not found", {{St(TIdStatus::hsResolving, "vs1.example.org")}, "Host not found", "", {}},
         {"Resolving hostname vs1.example.org.", kNoServer}},
    };
    // Each case starts from an empty log and no recorded pauses, so the lists checked below belong
    // to that request alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        vcl::host::ClearPauses();
        http_host::QueueReply(c.reply);
        Send();
        // Every course opens with an empty status and the connecting attempt, before any client
        // event.
        Texts expected = {"", kAttempting};
        expected.insert(expected.end(), c.statuses.begin(), c.statuses.end());
        EXPECT_EQ(Statuses(), expected);
        EXPECT_EQ(frmProgress->lblStatus->Caption(), expected.back());
        // Whatever the number of statuses, the bar ends full at its max of 8. The window is
        // hidden, the form and the cursor are restored after one pause of 3000 ms, and the client
        // is disconnected.
        EXPECT_EQ(Position(), 8);
        EXPECT_EQ(frmProgress->GetMax(), 8);
        EXPECT_FALSE(frmProgress->Visible());
        EXPECT_TRUE(f->Enabled());
        EXPECT_EQ(vclhost::Cursor(), TCursor::crDefault);
        EXPECT_EQ(vcl::host::Pauses(), std::vector<uint32_t>{3000});
        EXPECT_FALSE(f->HTTP.Connected()) << "the client is disconnected";
    }
}

TEST_F(FeedbackForm, TheBarCountsTheStatusesFromOne) {
    std::vector<int> positions;
    onLog = [&](const std::string& r, const std::string&) {
        // Samples the bar each time a status is logged.
        if (r == "TfrmProgress.SetStatus") positions.push_back(Position());
    };
    frmProgress->SetMax(8);   // left so by an earlier request
    frmProgress->SetStep(1);
    frmProgress->SetPosition(5);
    Reply({St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)}, "Thanks");
    // The empty status steps the old bar from 5 to 6. The attempt restarts it at 1, four client
    // statuses take it to 5, and the reply's text sets it to the max of 8.
    Send();
    // The empty status still advances the old bar; the attempt is the first step of eight.
    EXPECT_EQ(positions, (std::vector<int>{6, 1, 2, 3, 4, 5, 8}));
}

TEST_F(FeedbackForm, AReplyThatCannotBeShownEndsWithTheBusyText) {
    // Throwing from the log when the reply is shown makes its display fail. The request must catch
    // this and show the busy text instead.
    onLog = [](const std::string& r, const std::string& d) {
        if (r == "TfrmProgress.SetStatus" && d == "<reply>") throw Exception("display failed");
    };
    Reply({St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)}, "<reply>");
    Send();
    EXPECT_EQ(Statuses().back(), "Could not send your comments, server busy.");
    EXPECT_EQ(frmProgress->lblStatus->Caption(), "Could not send your comments, server busy.");
    EXPECT_EQ(Position(), 8);
    EXPECT_TRUE(vclhost::Boxes().empty()) << "no error box";
    EXPECT_TRUE(f->Enabled());
}

TEST_F(FeedbackForm, DuringTheRequestTheFormWaitsBehindTheProgressWindow) {
    struct Seen { bool formEnabled, progressVisible; TCursor cursor; };
    std::vector<Seen> atStatus, atPause;
    // Snapshots whether the form is enabled, whether the progress window is visible, and the
    // cursor.
    auto now = [] { return Seen{frmFeedback->Enabled(), frmProgress->Visible(), vclhost::Cursor()}; };
    onLog = [&](const std::string& r, const std::string& d) {
        if (r == "TfrmProgress.SetStatus" && d == kSending) atStatus.push_back(now());
    };
    // OnPause runs at the pause after the last status. At that point the form is enabled again,
    // while the window and the hourglass remain.
    vcl::host::OnPause([&](uint32_t) { atPause.push_back(now()); });
    Fail({St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)}, "timed out");
    Send();
    ASSERT_EQ(atStatus.size(), 1u);
    EXPECT_FALSE(atStatus[0].formEnabled);
    EXPECT_TRUE(atStatus[0].progressVisible);
    EXPECT_EQ(atStatus[0].cursor, TCursor::crHourGlass);
    ASSERT_EQ(atPause.size(), 1u);
    EXPECT_TRUE(atPause[0].formEnabled) << "enabled before the pause";
    EXPECT_TRUE(atPause[0].progressVisible) << "the last status stays on screen during the pause";
    EXPECT_EQ(atPause[0].cursor, TCursor::crHourGlass);
    EXPECT_TRUE(f->btnSend->Focused()) << "the focus is back on the form";
    // The log records the sender's class for the single click.
    EXPECT_EQ(Logged("TfrmFeedback.SendClick"), Texts{"TBitBtn"});
}

TEST_F(FeedbackForm, WorkEventsLogTheirCountAndLetMessagesThrough) {
    int ran = 0;
    // The posted closure can run only if HTTPWork processes pending messages.
    vclhost::Post([&] { ++ran; });
    frmProgress->SetPosition(3);
    f->HTTPWork(&f->HTTP, TWorkMode::wmRead, 1234);
    EXPECT_EQ(Logged("TfrmFeedback.HTTPWork"), Texts{"1234"});
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Position(), 3) << "work leaves the bar alone";
}

TEST_F(FeedbackForm, SendFollowsTheComments) {
    EXPECT_FALSE(f->btnSend->Enabled());
    // Send is enabled for any non-empty text, spaces and line breaks included, and disabled again
    // when the text is cleared.
    const struct { std::string text; bool enabled; } cases[] = {
        {"x", true}, {"", false}, {" ", true}, {"\r\n", true}, {"", false}, {"Hello\r\nthere", true},
    };
    for (const auto& c : cases) {
        f->memoComments->UserType(c.text);
        EXPECT_EQ(f->btnSend->Enabled(), c.enabled) << "comments: [" << c.text << "]";
    }
    EXPECT_TRUE(Logged("TfrmFeedback.CommentsChange").empty()) << "no log";
}

TEST_F(FeedbackForm, TheEMailFieldFollowsTheCheckBox) {
    EXPECT_FALSE(f->edtEMail->Enabled());
    EXPECT_EQ(f->edtEMail->Color(), clBtnFace);
    // Typing into the disabled field must change nothing.
    f->edtEMail->UserType("ignored");
    EXPECT_EQ(f->edtEMail->Text(), "") << "the user cannot type into the disabled field";
    f->cbxFeedback->UserClick();
    EXPECT_TRUE(f->edtEMail->Enabled());
    EXPECT_EQ(f->edtEMail->Color(), clWindow);
    f->edtEMail->UserType("me@example.org");
    f->cbxFeedback->UserClick();
    EXPECT_FALSE(f->edtEMail->Enabled());
    EXPECT_EQ(f->edtEMail->Color(), clBtnFace);
    EXPECT_EQ(f->edtEMail->Text(), "me@example.org") << "the text stays";
    EXPECT_EQ(Logged("TfrmFeedback.RequestFeedbackClick"), (Texts{"TCheckBox", "TCheckBox"}));
}

TEST_F(FeedbackForm, EscAndCloseEndTheModalShowingAndKeepTheTexts) {
    // SetUp showed the form modelessly, so it is hidden first and ShowModal opens it anew.
    f->Hide();
    bool closedByEsc = false;
    vclhost::Post([&] {
        f->memoComments->UserType("kept");
        f->UserKeyPress(27);
        closedByEsc = f->ModalResult == mrCancel;
    });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_TRUE(closedByEsc);
    EXPECT_FALSE(f->Visible());
    char key = 27;
    f->FormKeyPress(f, key);
    EXPECT_EQ(key, 27) << "the key is not consumed";

    bool keptText = false, closedByButton = false;
    // The second showing checks that text typed during the first survives a close.
    vclhost::Post([&] {
        keptText = f->memoComments->Text() == "kept";
        f->btnClose->UserClick();
        closedByButton = f->ModalResult == mrCancel;
    });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_TRUE(keptText) << "the comments are still there at the next showing";
    EXPECT_TRUE(closedByButton);
    EXPECT_EQ(Logged("TfrmFeedback.CloseClick"), Texts{"TBitBtn"});
}

TEST_F(FeedbackForm, ClicksOnSendWhileARequestRunsSendNothing) {
    // The statuses of a single request. A second request would add another course ending with Sent
    // twice.
    const Texts course = {"", kAttempting, "Connecting to 10.0.0.1.", kSending, "Disconnecting from 10.0.0.1.",
                          "Disconnected.", "Thanks"};
    auto clickSend = [this] { f->btnSend->UserClick(); };
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        // Let through by the first step, before the form is disabled.
        {"a second click queued behind the first", [&] { vclhost::Post(clickSend); }},
        // The form is enabled again for the last status; the click is let through as the
        // cursor returns, before the progress window hides.
        {"a click during the last status", [&] { vcl::host::OnPause([&](uint32_t) { vclhost::Post(clickSend); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the requests and any leftover reply from the previous case before two replies are
        // queued. The second reply is there to be taken by a request that must not happen.
        http_host::Reset();
        log.clear();
        vcl::host::ClearPauses();
        Reply({St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)}, "Thanks");
        Reply({St(TIdStatus::hsConnecting, kAddress), St(TIdStatus::hsConnected)}, "Sent twice");
        c.arrange();
        Send();
        EXPECT_EQ(http_host::Requests().size(), 1u);
        EXPECT_EQ(Statuses(), course);
        EXPECT_EQ(Logged("TfrmFeedback.SendClick"), Texts{"TBitBtn"});
        EXPECT_EQ(vcl::host::Pauses(), std::vector<uint32_t>{3000});
        EXPECT_FALSE(frmProgress->Visible());
        EXPECT_TRUE(f->Enabled());
    }
    // After the request the next click sends again.
    vcl::host::ClearPauses();
    log.clear();
    // This click takes the reply left over from the last case, Sent twice, which makes two
    // requests since the reset.
    f->btnSend->UserClick();
    EXPECT_EQ(http_host::Requests().size(), 2u);
    EXPECT_EQ(Statuses().back(), "Sent twice");
}
