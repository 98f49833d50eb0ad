// The headless implementation of the form layer.
#include "vcl/host/vcl_host.h"

#include <deque>

#include "vcl/vclimpl.h"

namespace {
// Everything the headless layer records or scripts lives in this one state, so Reset can return
// all of it to its defaults with a single assignment.
struct State {
    std::vector<TMessageBox> boxes;
    std::deque<int> answers;
    std::function<int(const TMessageBox&)> onBox;
    std::deque<std::function<void()>> queue;
    bool quit = false;
    int repaints = 0;
    std::string title;
    TCursor cursor = TCursor::crDefault;
};
// A function-local static, built on first use, so hooks called during static construction or from
// any test still find it.
State& S() {
    static State s;
    return s;
}
}  // namespace

namespace vclhost {
// Forms are destroyed before the state is replaced, so whatever their destruction records through
// the hooks below (repaints, for instance) is wiped as well.
void Reset() {
    Application->DestroyForms();
    S() = State();
}
const std::vector<TMessageBox>& Boxes() { return S().boxes; }
void ClearBoxes() { S().boxes.clear(); }
void Answer(int result) { S().answers.push_back(result); }
void OnBox(std::function<int(const TMessageBox&)> handler) { S().onBox = std::move(handler); }
void Post(std::function<void()> message) { S().queue.push_back(std::move(message)); }
bool QuitPosted() { return S().quit; }
int RepaintCount() { return S().repaints; }
const std::string& Title() { return S().title; }
TCursor Cursor() { return S().cursor; }
}  // namespace vclhost

namespace vclimpl {
void ControlChanged(TControl*, TChange) {}
void ControlDestroyed(TControl*) {}
void FormShowing(TForm*, bool) {}
void FormRepaint(TForm*) { ++S().repaints; }
void FocusChanged(TWinControl*) {}
void SetTitle(const std::string& title) { S().title = title; }
void SetCursor(TCursor cursor) { S().cursor = cursor; }

TPump PumpMessages(bool) {
    // A quit request stays until a loop takes it, as WM_QUIT does.
    if (S().quit) {
        S().quit = false;
        return TPump::Quit;
    }
    if (S().queue.empty()) return TPump::Idle;
    // Runs messages until the queue is empty or one of them posts quit; messages posted while
    // running join the same pass. With the queue [a, b], if a calls PostQuit, b stays queued and
    // this call returns Processed. The next call returns Quit and clears the flag, and the call
    // after that runs b.
    while (!S().queue.empty() && !S().quit) {
        auto m = std::move(S().queue.front());
        S().queue.pop_front();
        m();
    }
    return TPump::Processed;
}

void PostQuit() { S().quit = true; }
void EnableOtherForms(TForm*, bool) {}

// The box is recorded before it is answered, so Boxes lists handler-answered boxes too. While a
// handler is set, scripted answers stay queued unused.
int ShowBox(const TMessageBox& box) {
    S().boxes.push_back(box);
    if (S().onBox) return S().onBox(box);
    if (S().answers.empty()) return box.DefaultResult;
    int a = S().answers.front();
    S().answers.pop_front();
    return a;
}
}  // namespace vclimpl
