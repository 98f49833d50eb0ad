#pragma once
// The HTTP client component: one GET per call, with status and work events.
//
//   TIdHTTP HTTP;   // defaults below: port 80, Accept and User-Agent, 256-byte buffer, 30 s
//   HTTP.OnStatus = [](TIdHTTP* Sender, TIdStatus Status, const std::string& Text) { ... };
//   HTTP.OnWork = [](TIdHTTP* Sender, TWorkMode Mode, int Count) { ... };
//   std::string body = HTTP.Get("http://host[:port]/path?query");   // raises on failure
//   HTTP.Disconnect();   // always safe, also after a failure
//
// Get takes the host, port (80 when the URL names none), path and query from the URL and
// stores host and port in Host and Port; the query is sent as given, so the caller encodes
// it. The request is
//   GET <path>?<query> HTTP/1.1 | Host: <host>[:<port> unless 80] | Accept: <Request.Accept> |
//   User-Agent: <Request.UserAgent> | Connection: close
// (CR LF after each line, an empty line at the end; an empty Accept or User-Agent is left out).
// It returns the reply body as received, bytes unchanged: framed by Content-Length, by
// chunks or by the connection's close, and cut after HttpMaxReplyBody bytes (the rest is not
// read). Get raises an Exception when the URL is not an http URL it can send, EOSError
// (Winsock's error code) when the name cannot be resolved, the connection is refused, fails
// or breaks, or a time limit passes, EHTTPProtocolError when the reply's status is not 2xx
// (its message is the status line, "HTTP/1.1 404 Not Found"), and Exception for a malformed
// reply.
//
// Status events, in this order, with these texts:
//   hsResolving     "Resolving hostname <host>."   before the lookup, only when the host is
//                                                   a name, not a dotted address
//   hsConnecting    "Connecting to <address>."     before connecting (dotted address)
//   hsConnected     "Connected."                   once connected
//   hsStatusText    "Chunk Started"                when a chunked reply body begins
//   hsDisconnecting "Disconnecting from <peer>."   when the connection closes; <peer> is empty
//                                                   when the connection was never made
//   hsDisconnected  "Not connected."               right after it has closed
// The connection stays open after Get, whether it succeeded or raised (once the socket was
// made), until Disconnect, the next Get or the destructor closes it; Disconnect and the next
// Get fire the two closing events, the destructor fires none. Disconnect without an open
// connection does nothing. So a Get and the Disconnect after it fire ("||" between the two,
// [ ] where it applies):
//   reply read:      [Resolving hostname h.] Connecting to a. | Connected. | [Chunk Started]
//                    || Disconnecting from a. | Not connected.
//   error status, malformed or cut reply, no complete reply in time:
//                    [Resolving hostname h.] Connecting to a. | Connected.
//                    || Disconnecting from a. | Not connected.
//   connect refused or timed out:
//                    [Resolving hostname h.] Connecting to a. || Disconnecting from . | Not connected.
//   name not found:  Resolving hostname h. || nothing
//
// Work events: wmWrite with the running count of request bytes sent, then wmRead with the
// running count of reply bytes received (status line and headers included), one event per
// receive of at most RecvBufferSize bytes.
//
// Time limits: ConnectTimeout bounds the connect; ReadTimeout bounds the rest of the exchange,
// from "Connected." to the reply's last byte (sending the request and reading the reply),
// also while the server keeps sending (endless interim replies or trailer lines end there
// as a silence does). The name lookup is the system's own and has its own limits.
//
// Events are fired on the calling thread from inside Get and Disconnect. An exception thrown
// by a handler closes the connection at once, without further events, and passes out of Get
// or Disconnect unchanged.
//
// On the host the component is a scripted twin (http/host/http_host.h): a test queues the
// events and the result of each Get and reads back the requests made.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/exception.h"

// Kind of a status event.
enum class TIdStatus { hsResolving, hsConnecting, hsConnected, hsDisconnecting, hsDisconnected, hsStatusText };

// Direction of a work event.
enum class TWorkMode { wmRead, wmWrite };

// The reply carried a status other than 2xx; the message is its status line.
class EHTTPProtocolError : public Exception {
public:
    EHTTPProtocolError(const std::string& statusLine, int code) : Exception(statusLine), code_(code) {}
    int ErrorCode() const { return code_; }
private:
    int code_;
};

// Most of a reply body that Get keeps and returns.
constexpr std::size_t HttpMaxReplyBody = 64 * 1024;

// The request headers that the caller sets.
struct TIdHTTPRequest {
    std::string Accept = "text/html, */*";
    std::string UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
};

class TIdHTTP {
public:
    using TStatusEvent = std::function<void(TIdHTTP* Sender, TIdStatus Status, const std::string& StatusText)>;
    using TWorkEvent = std::function<void(TIdHTTP* Sender, TWorkMode WorkMode, int WorkCount)>;

    TIdHTTP();
    ~TIdHTTP();
    TIdHTTP(const TIdHTTP&) = delete;
    TIdHTTP& operator=(const TIdHTTP&) = delete;

    std::string Host;
    int Port = 80;
    int RecvBufferSize = 256;          // bytes per receive
    unsigned ConnectTimeout = 30000;   // milliseconds
    unsigned ReadTimeout = 30000;      // milliseconds
    TIdHTTPRequest Request;

    TStatusEvent OnStatus;
    TWorkEvent OnWork;

    std::string Get(const std::string& url);
    void Disconnect();
    bool Connected() const;

private:
    struct Impl;

    // Fire the events; a handler's exception drops the connection and passes on.
    void DoStatus(TIdStatus status, const std::string& text);
    void DoWork(TWorkMode mode, int count);
    // Closes the connection without events.
    void Drop();

    std::unique_ptr<Impl> impl_;
};

// The status texts of the events above: the argument fills the %s of those that have one,
// and is the whole text of hsStatusText.
std::string HttpStatusText(TIdStatus status, const std::string& argument = {});
constexpr const char* HttpChunkStarted = "Chunk Started";
