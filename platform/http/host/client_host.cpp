// The scripted twin of the client component (see http/host/http_host.h).
#include <deque>

#include "http/host/http_host.h"
#include "http/http.h"
#include "http/wire.h"

namespace {

// Replies queued by QueueReply, each taken from the front by one Get; these are namespace-level,
// so every TIdHTTP in the process shares them, and Reset empties both.
std::deque<http_host::Reply> g_replies;
std::vector<http_host::RequestRecord> g_requests;

}  // namespace

namespace http_host {

Event Status(TIdStatus status, const std::string& text) {
    Event e;
    e.status = status;
    e.text = text;
    return e;
}

Event Work(TWorkMode mode, int count) {
    Event e;
    e.work = true;
    e.mode = mode;
    e.count = count;
    return e;
}

void Reset() {
    g_replies.clear();
    g_requests.clear();
}

void QueueReply(const Reply& reply) { g_replies.push_back(reply); }
std::size_t PendingReplies() { return g_replies.size(); }
const std::vector<RequestRecord>& Requests() { return g_requests; }

}  // namespace http_host

struct TIdHTTP::Impl {
    bool open = false;
    // The closing events of the last reply's connection, held until Disconnect or the next Get
    // fires them; Drop discards them unfired.
    std::vector<http_host::Event> closing;

    static void Fire(TIdHTTP* client, const std::vector<http_host::Event>& events) {
        for (const http_host::Event& e : events) {
            if (e.work) client->DoWork(e.mode, e.count);
            else client->DoStatus(e.status, e.text);
        }
    }
};

TIdHTTP::TIdHTTP() : impl_(std::make_unique<Impl>()) {}
TIdHTTP::~TIdHTTP() = default;

bool TIdHTTP::Connected() const { return impl_->open; }

void TIdHTTP::Drop() {
    impl_->open = false;
    impl_->closing.clear();
}

void TIdHTTP::Disconnect() {
    if (!impl_->open) return;
    // The events are moved out and the state dropped before any fires, so they fire at most once:
    // a handler that throws or calls Disconnect again finds nothing open.
    std::vector<http_host::Event> closing = std::move(impl_->closing);
    Drop();
    Impl::Fire(this, closing);
}

std::string TIdHTTP::Get(const std::string& url) {
    // ParseUrl and RequestHead run before anything is recorded, so an invalid URL or header raises
    // with the request log and the queue unchanged.
    http_wire::Url target = http_wire::ParseUrl(url);
    std::string head = http_wire::RequestHead(target, Request.Accept, Request.UserAgent);
    Host = target.host;
    Port = target.port;
    g_requests.push_back({url, Host, Port, head});
    // A connection left open by the previous Get closes, with its events, before the next reply is
    // looked at, even when none is queued.
    Disconnect();
    if (g_replies.empty()) throw Exception("No HTTP reply scripted for " + url + ".");
    http_host::Reply reply = std::move(g_replies.front());
    g_replies.pop_front();
    // The connection counts as open only when the reply scripts closing events; a reply with none
    // leaves Disconnect nothing to fire.
    impl_->open = !reply.closing.empty();
    impl_->closing = reply.closing;
    // The events fire before the failure or the body, so a handler's exception (which drops the
    // connection) leaves Get in place of the scripted failure.
    Impl::Fire(this, reply.events);
    if (reply.failure) throw Exception(*reply.failure);
    return reply.body;
}
