// The feedback module in the real program under Wine. The feedback twin of VS1SETUP.EXE (the
// same units, built to send its request to 127.0.0.1:VS_FEEDBACK_TEST_PORT with 3-second
// time limits) talks to a small HTTP server of this test, which records each request head
// and answers as the case needs; the test drives the windows with messages, reads the
// progress window's status line and bar back from its windows while the server holds the
// request and at the end, and reads the whole course of statuses from the twin's log file.
// The About box is that of VS1SETUP.EXE itself.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "untFeedback.h"
#include "untUtils.h"

#include "wine_util.h"

namespace {
using wine_util::Captioned;
using wine_util::ClassOf;
using wine_util::Descendant;
using wine_util::Text;
using wine_util::TopWhere;
using wine_util::WaitFor;
using wine_util::WinPath;

using Texts = std::vector<std::string>;

const char* const kFeedbackTitle = "Vault Seeker Deluxe Setup Feedback Module";
const char* const kSending = "Sending your comments to the author...";
const char* const kWaiting = "Waiting for server response...";
const char* const kAttempting = "Attempting to connect to remote server...";
const char* const kNoServer = "Could not connect to the server.";
const char* const kConnecting = "Connecting to 127.0.0.1.";
const char* const kClosing = "Disconnecting from 127.0.0.1.";
const int kHoldMs = 1500;   // the server's pause, while the test reads the windows
// A server that keeps sending sends a line or an interim reply this often: slow enough that
// the reply time limit ends the exchange before the client's count of them runs out.
const int kPaceMs = 50;

// A visible form window of the process that matches.
HWND WaitForForm(DWORD pid, const std::function<bool(HWND)>& match, int ms = 15000) {
    HWND found = nullptr;
    WaitFor([&] {
        found = TopWhere(pid, [&](HWND h) { return ClassOf(h) == "VsForm" && match(h); });
        return found != nullptr;
    }, ms);
    return found;
}

HWND WaitForTitle(DWORD pid, const std::string& title, int ms = 15000) {
    return WaitForForm(pid, [&](HWND h) { return Text(h) == title; }, ms);
}

// Types into an edit as the user's typing ends: the new text, then the change notice that a
// multi-line edit does not send for WM_SETTEXT.
void Type(HWND edit, const std::string& text) {
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), EN_CHANGE), reinterpret_cast<LPARAM>(edit));
}

void PressEsc(HWND h) {
    PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageA(h, WM_KEYUP, VK_ESCAPE, 0xC0000001);
}

// A message to the progress bar answered even when the program pauses for a moment.
int AskBar(HWND bar, UINT msg, WPARAM wp = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(bar, msg, wp, 0, SMTO_NORMAL, 10000, &result);
    return int(result);
}

// --- the test's HTTP server ---------------------------------------------------------------

enum class Answer { Length, Chunked, Close, Error, Silent, EndlessTrailers, EndlessInterim };

class FeedbackServer {
public:
    ~FeedbackServer() { Stop(); }

    bool Start(int port, Answer answer) {
        answer_ = answer;
        stop_ = false;
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(u_short(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        BOOL yes = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0) {
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
            return false;
        }
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
        listener_ = INVALID_SOCKET;
        heads_.clear();
    }

    Texts Heads() {
        std::lock_guard<std::mutex> lock(m_);
        return heads_;
    }

private:
    void Run() {
        while (!stop_) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(listener_, &fds);
            timeval tv{0, 100000};
            if (select(0, &fds, nullptr, nullptr, &tv) != 1) continue;
            SOCKET c = accept(listener_, nullptr, nullptr);
            if (c == INVALID_SOCKET) continue;
            Serve(c);
            closesocket(c);
        }
    }

    bool Send(SOCKET c, const std::string& bytes) { return send(c, bytes.data(), int(bytes.size()), 0) != SOCKET_ERROR; }

    // Sends `unit` again and again, every kPaceMs, until the client closes, the test stops
    // or 30 s pass.
    void KeepSending(SOCKET c, const std::string& unit) {
        for (DWORD start = GetTickCount(); !stop_ && GetTickCount() - start < 30000; Sleep(kPaceMs))
            if (!Send(c, unit)) return;
    }

    void Serve(SOCKET c) {
        DWORD limit = 20000;
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
        setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
        std::string head;
        char buf[512];
        while (head.find("\r\n\r\n") == std::string::npos) {
            int n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, size_t(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            heads_.push_back(head);
        }
        const std::string ok = "HTTP/1.1 200 OK\r\nServer: vs-feedback-test\r\n";
        switch (answer_) {
        case Answer::Length:
            Sleep(kHoldMs);
            Send(c, ok + "Content-Length: 28\r\n\r\nThank you for your comments!");
            break;
        case Answer::Chunked:
            Send(c, ok + "Transfer-Encoding: chunked\r\n\r\n");
            Sleep(kHoldMs);
            Send(c, "7\r\nThanks \r\n8;x=1\r\nfor the \r\n7\r\nchunks.\r\n0\r\n\r\n");
            break;
        case Answer::Close:
            Sleep(kHoldMs);
            Send(c, ok + "Connection: close\r\n\r\nUntil the connection closes.");
            break;
        case Answer::Error:
            Sleep(kHoldMs);
            Send(c, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot here.");
            break;
        case Answer::Silent:
            break;   // no answer, the connection held open until the client gives up
        case Answer::EndlessTrailers:
            Send(c, ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n");
            KeepSending(c, "X-Trailer: " + std::string(1000, 't') + "\r\n");
            break;
        case Answer::EndlessInterim:
            KeepSending(c, "HTTP/1.1 102 Processing\r\nX-Pad: " + std::string(1000, 'p') + "\r\n\r\n");
            break;
        }
        if (answer_ != Answer::Silent) shutdown(c, SD_SEND);
        while (recv(c, buf, sizeof buf, 0) > 0) {
        }
    }

    Answer answer_ = Answer::Length;
    SOCKET listener_ = INVALID_SOCKET;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    Texts heads_;
};

// --- the programs -----------------------------------------------------------------------

class Program : public ::testing::Test {
protected:
    void Start(const std::string& exe) {
        ASSERT_TRUE(program.Start(WinPath(exe))) << exe << " error " << GetLastError();
        wizard = WaitForForm(program.Id(), [](HWND h) { return Text(h).rfind("Vault Seeker Deluxe Setup v", 0) == 0; }, 30000);
        ASSERT_TRUE(wizard) << "no wizard window";
    }
    void TearDown() override { program.End(); }
    DWORD Pid() const { return program.Id(); }

    wine_util::Program program;
    HWND wizard = nullptr;
};

class FeedbackRequest : public Program {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        logFile = std::string(tmp) + "vs1setup-feedback-log.txt";
        DeleteFileA(logFile.c_str());
        SetEnvironmentVariableA("VS_LOG_FILE", logFile.c_str());
        Start(VS1SETUP_FEEDBACK_TWIN);
        if (HasFatalFailure()) return;
        // The welcome page's author link opens the feedback form.
        HWND here = Captioned(wizard, "HERE");
        ASSERT_TRUE(here);
        PostMessageA(here, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        PostMessageA(here, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        feedback = WaitForTitle(Pid(), kFeedbackTitle);
        ASSERT_TRUE(feedback) << "no feedback form";
        memo = Descendant(feedback, [](HWND h) {
            return ClassOf(h) == "Edit" && (GetWindowLongPtrA(h, GWL_STYLE) & ES_MULTILINE);
        });
        email = Descendant(feedback, [](HWND h) {
            return ClassOf(h) == "Edit" && !(GetWindowLongPtrA(h, GWL_STYLE) & ES_MULTILINE);
        });
        send = Captioned(feedback, "&Send");
        ASSERT_TRUE(memo && email && send);
    }
    void TearDown() override {
        server.Stop();
        Program::TearDown();
        SetEnvironmentVariableA("VS_LOG_FILE", nullptr);
        WSACleanup();
    }

    // The texts the progress window was given, in order, from the twin's log.
    Texts Statuses() const {
        Texts out;
        HANDLE f = CreateFileA(logFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return out;
        std::string all;
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) all.append(buf, n);
        CloseHandle(f);
        const std::string key = "TfrmProgress.SetStatus\t";
        size_t i = 0;
        while (i < all.size()) {
            size_t end = all.find('\n', i);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(i, end - i);
            i = end + 1;
            if (line.rfind(key, 0) != 0) continue;
            std::string text;
            for (size_t k = key.size(); k < line.size(); ++k) {
                if (line[k] == '\\' && k + 1 < line.size()) {
                    char e = line[++k];
                    text += e == 'r' ? '\r' : e == 'n' ? '\n' : e;
                } else {
                    text += line[k];
                }
            }
            out.push_back(text);
        }
        return out;
    }

    struct Seen {
        std::string held;                   // the status line while the server held the request
        int heldPosition = -1;
        bool formEnabledWhileHeld = true;
        bool progressOnTop = false;
        std::string last;                   // the last status line
        int lastPosition = -1, max = -1;
        DWORD lastShownMs = 0;              // from the click to the last status
    };

    // Clicks Send (`clicks` times in a row, queued before the first is handled) and follows the
    // request in the windows until the progress window hides.
    Seen SendAndWatch(const std::string& heldText, const std::string& lastText, int clicks = 1) {
        Seen seen;
        DeleteFileA(logFile.c_str());
        DWORD t0 = GetTickCount();
        for (int i = 0; i < clicks; ++i) PostMessageA(send, BM_CLICK, 0, 0);
        HWND progress = WaitForForm(Pid(), [](HWND h) { return Text(h).empty(); }, 10000);
        EXPECT_TRUE(progress) << "no progress window";
        if (!progress) return seen;
        HWND line = Descendant(progress, [](HWND h) { return ClassOf(h) == "Static"; });
        HWND bar = Descendant(progress, [](HWND h) { return ClassOf(h) == PROGRESS_CLASSA; });
        EXPECT_TRUE(line && bar);
        if (!line || !bar) return seen;
        seen.progressOnTop = GetWindowLongPtrA(progress, GWL_EXSTYLE) & WS_EX_TOPMOST;
        if (!heldText.empty() && WaitFor([&] { return Text(line) == heldText; }, 10000)) {
            seen.held = heldText;
            // The line and the bar are two steps of one status, and the program answers a
            // question only when it lets messages through, which it does not while it waits for
            // the held reply: the first answer that has followed the line is the held status's
            // position (a second question could be answered only after the hold).
            WaitFor([&] { return (seen.heldPosition = AskBar(bar, PBM_GETPOS)) >= 3; }, 2000);
            seen.formEnabledWhileHeld = IsWindowEnabled(feedback);
        }
        if (WaitFor([&] { return Text(line) == lastText; }, 20000)) {
            seen.lastShownMs = GetTickCount() - t0;
            seen.last = lastText;
            // As for the held line: the bar steps just after the line is shown, and the program
            // answers again only after the last status's pause.
            seen.max = AskBar(bar, PBM_GETRANGE, FALSE);
            WaitFor([&] { return AskBar(bar, PBM_GETPOS) >= seen.max; }, 6000);
            seen.lastPosition = AskBar(bar, PBM_GETPOS);
        } else {
            seen.last = Text(line);
        }
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(progress); }, 15000)) << "the progress window stays";
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(feedback) != FALSE; }, 5000)) << "the form stays disabled";
        return seen;
    }

    // The bar ends full at its maximum of 8; through EXPECT_FULL_BAR a failure names the
    // caller's line.
    static void ExpectFullBar(const char* file, int line, const Seen& seen) {
        if (seen.max != 8 || seen.lastPosition != 8)
            ADD_FAILURE_AT(file, line) << "the bar ends at " << seen.lastPosition << " of " << seen.max << ", not at 8 of 8";
    }
#define EXPECT_FULL_BAR(seen) ExpectFullBar(__FILE__, __LINE__, seen)

    FeedbackServer server;
    std::string logFile;
    HWND feedback = nullptr, memo = nullptr, email = nullptr, send = nullptr;
};

}  // namespace

TEST_F(FeedbackRequest, TheRequestReachesTheServerAndItsReplyIsTheLastStatus) {
    ASSERT_TRUE(server.Start(VS_FEEDBACK_TEST_PORT, Answer::Length)) << "port " << VS_FEEDBACK_TEST_PORT << " is taken";
    EXPECT_FALSE(IsWindowEnabled(send)) << "no comments yet";
    Type(memo, "Hello from Wine\r\nSecond line: 100%");
    EXPECT_TRUE(IsWindowEnabled(send));
    EXPECT_FALSE(IsWindowEnabled(email));
    SendMessageA(Captioned(feedback, "Request feedback from program author"), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(email)) << "the check box enables the e-mail field";
    Type(email, "tester@example.org");

    Seen seen = SendAndWatch(kSending, "Thank you for your comments!");
    EXPECT_EQ(seen.held, kSending);
    EXPECT_EQ(seen.heldPosition, 3) << "the attempt, the connect and the connection";
    EXPECT_FALSE(seen.formEnabledWhileHeld) << "the form waits while the request runs";
    EXPECT_TRUE(seen.progressOnTop);
    EXPECT_EQ(seen.last, "Thank you for your comments!");
    EXPECT_FULL_BAR(seen);
    EXPECT_EQ(Statuses(), (Texts{"", kAttempting, kConnecting, kSending, kClosing, "Disconnected.",
                                 "Thank you for your comments!"}));

    Texts heads = server.Heads();
    ASSERT_EQ(heads.size(), 1u);
    const std::string& head = heads[0];
    std::string query = "comment=Hello+from+Wine%0D%0ASecond+line%3A+100%25&feedback=Yes&email=tester%40example%2Eorg"
                        "&vdmversion=" + TfrmFeedback::UrlEncode(GetVDMVersion()) +
                        "&vsdsversion=1%2E0%2E6%2E92&windows=" + TfrmFeedback::UrlEncode(GetOsDetected()) + "&memory=";
    std::string line = head.substr(0, head.find("\r\n"));
    EXPECT_EQ(line.rfind("GET /contact.php?" + query, 0), 0u) << line;
    EXPECT_TRUE(std::regex_search(line, std::regex("&memory=[0-9]+MB\\+%28[0-9]+MB\\+Free%29 HTTP/1\\.1$"))) << line;
    EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(VS_FEEDBACK_TEST_PORT) + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept: text/html, */*\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"), std::string::npos) << head;
    EXPECT_TRUE(IsWindowVisible(feedback)) << "the form stays open";
}

TEST_F(FeedbackRequest, EveryOutcomeEndsWithThePartsStatusLines) {
    Type(memo, "Outcomes");
    const struct {
        const char* name;
        bool listening;
        Answer answer;
        const char* held;   // the status line while the server holds the request
        Texts course;       // after the empty status and the attempt
    } cases[] = {
        {"chunked reply", true, Answer::Chunked, kWaiting,
         {kConnecting, kSending, kWaiting, kClosing, "Disconnected.", "Thanks for the chunks."}},
        {"reply ended by the close", true, Answer::Close, kSending,
         {kConnecting, kSending, kClosing, "Disconnected.", "Until the connection closes."}},
        {"error status", true, Answer::Error, kSending,
         {kConnecting, kSending, kClosing, "Disconnected.", kNoServer}},
        {"no server on the port", false, Answer::Length, "",
         {kConnecting, "Disconnected.", "Disconnected.", kNoServer}},
        {"a server that never answers", true, Answer::Silent, kSending,
         {kConnecting, kSending, kClosing, "Disconnected.", kNoServer}},
        {"a server that sends trailer lines without end", true, Answer::EndlessTrailers, kWaiting,
         {kConnecting, kSending, kWaiting, kClosing, "Disconnected.", kNoServer}},
        {"a server that sends interim replies without end", true, Answer::EndlessInterim, kSending,
         {kConnecting, kSending, kClosing, "Disconnected.", kNoServer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listening) {
            ASSERT_TRUE(server.Start(VS_FEEDBACK_TEST_PORT, c.answer)) << "port taken";
        }
        Seen seen = SendAndWatch(c.held, c.course.back());
        EXPECT_EQ(server.Heads().size(), c.listening ? 1u : 0u);
        server.Stop();
        EXPECT_EQ(seen.held, c.held);
        EXPECT_EQ(seen.last, c.course.back());
        EXPECT_FULL_BAR(seen);
        Texts expected = {"", kAttempting};
        expected.insert(expected.end(), c.course.begin(), c.course.end());
        EXPECT_EQ(Statuses(), expected);
        // The reply limit of the test build is 3 s: a server that is silent or keeps sending
        // is stopped there.
        if (c.answer == Answer::Silent || c.answer == Answer::EndlessTrailers || c.answer == Answer::EndlessInterim) {
            EXPECT_GE(seen.lastShownMs, 3000u);
            EXPECT_LT(seen.lastShownMs, 8000u);
        }
    }
}

TEST_F(FeedbackRequest, TwoQueuedClicksOnSendMakeOneRequest) {
    ASSERT_TRUE(server.Start(VS_FEEDBACK_TEST_PORT, Answer::Length)) << "port taken";
    Type(memo, "Sent once");
    Seen seen = SendAndWatch(kSending, "Thank you for your comments!", 2);
    EXPECT_EQ(seen.last, "Thank you for your comments!");
    EXPECT_FULL_BAR(seen);
    // A nested second request would end first and hide the window; the first one would then
    // go on at once. Give it the time to reach the server.
    Sleep(2000);
    EXPECT_EQ(server.Heads().size(), 1u);
    EXPECT_EQ(Statuses(), (Texts{"", kAttempting, kConnecting, kSending, kClosing, "Disconnected.",
                                 "Thank you for your comments!"}));
}

TEST_F(FeedbackRequest, TheCommentsHaveNoLengthLimit) {
    ASSERT_TRUE(server.Start(VS_FEEDBACK_TEST_PORT, Answer::Length)) << "port taken";
    // 1000 lines of 100 characters with their line breaks, pasted in as the user would.
    std::string comments;
    for (int i = 0; i < 1000; ++i) comments += std::string(98, char('a' + i % 26)) + "\r\n";
    ASSERT_EQ(comments.size(), 100000u);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(memo, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(comments.c_str()), SMTO_NORMAL, 20000,
                        &ignored);
    // Read back from the control itself.
    std::string back(200000, '\0');
    back.resize(size_t(SendMessageA(memo, WM_GETTEXT, back.size(), reinterpret_cast<LPARAM>(back.data()))));
    EXPECT_EQ(back.size(), 100000u);
    EXPECT_TRUE(back == comments) << "the memo gives the comments back unchanged";
    ASSERT_TRUE(IsWindowEnabled(send)) << "the form saw the comments";

    Seen seen = SendAndWatch(kSending, "Thank you for your comments!");
    EXPECT_EQ(seen.last, "Thank you for your comments!");
    Texts heads = server.Heads();
    ASSERT_EQ(heads.size(), 1u);
    std::string sent = "GET /contact.php?comment=" + TfrmFeedback::UrlEncode(comments) + "&feedback=No&";
    EXPECT_EQ(heads[0].compare(0, sent.size(), sent), 0) << "the request carries all the comments, not "
                                                    << heads[0].size() << " bytes of them";
}

class AboutBox : public Program {};

TEST_F(AboutBox, ShowsTheVersionAndEscClosesOnlyTheTopForm) {
    Start(VS1SETUP_EXE);
    if (HasFatalFailure()) return;
    PostMessageA(Captioned(wizard, "&Info"), BM_CLICK, 0, 0);
    HWND about = WaitForTitle(Pid(), "About");
    ASSERT_TRUE(about);
    EXPECT_TRUE(Captioned(about, "version: 1.06 (build 1.0.6.92)")) << "no version line";
    EXPECT_TRUE(Captioned(about, "Vault Seeker Deluxe Setup"));
    EXPECT_FALSE(IsWindowEnabled(wizard));
    PostMessageA(Captioned(about, "&Feedback"), BM_CLICK, 0, 0);
    HWND feedback = WaitForTitle(Pid(), kFeedbackTitle);
    ASSERT_TRUE(feedback);
    EXPECT_FALSE(IsWindowEnabled(about)) << "the feedback form is modal above the About box";
    PressEsc(feedback);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(feedback); }, 5000)) << "Esc left the feedback form open";
    EXPECT_TRUE(IsWindowVisible(about)) << "Esc closed the About box too";
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(about) != FALSE; }, 5000));
    EXPECT_FALSE(IsWindowEnabled(wizard)) << "the About box is still modal";
    PressEsc(about);
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(wizard) != FALSE; }, 5000));
}
