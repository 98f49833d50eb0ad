#pragma once
// What the HTTP client sends and reads on the wire: the URL, the request head, the reply's
// status line and head, the body framing (Content-Length, chunks, the connection's close),
// and the exchange of a request and its reply over a connected socket, which the sockets
// reach through a small interface. Malformed input raises an Exception.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "http/http.h"

namespace http_wire {

// An http URL split for sending.
struct Url {
    std::string host;
    int port = 80;
    std::string target;   // path and query, "/" when the URL has none; no fragment
};

// Splits "http://host[:port][/path][?query][#fragment]" (the scheme in any case). Refuses
// other schemes, user names, bracketed hosts, bad ports and targets with blanks, control
// characters or bytes above 7Eh, which could not go into a request line unchanged.
Url ParseUrl(const std::string& url);

// A dotted IPv4 address of four decimal parts 0 to 255, without leading zeros.
bool IsNumericAddress(const std::string& host);

// The GET request head for the URL, ending with the empty line.
std::string RequestHead(const Url& url, const std::string& accept, const std::string& userAgent);

struct StatusLine {
    std::string text;     // the line as received, without its line end
    int major = 0;
    int minor = 0;
    int code = 0;
    std::string reason;
};

// "HTTP/<d>.<d> <3 digits>[ <reason>]"; false when the line is not one.
bool ParseStatusLine(const std::string& line, StatusLine& out);

// Decodes a chunked body as it arrives.
class ChunkDecoder {
public:
    // Appends the data of the chunks in [data, data + size) to out and returns how many bytes
    // it took: all of them, or fewer when the body ends (the last chunk and its trailer) inside.
    std::size_t Feed(const char* data, std::size_t size, std::string& out);
    bool Done() const { return state_ == State::Done; }

private:
    enum class State { Size, Data, DataEnd, Trailer, Done };
    State state_ = State::Size;
    std::string line_;
    std::uint64_t left_ = 0;
    std::size_t trailers_ = 0;
};

enum class Framing { None, Length, Chunked, Close };

// Reads one reply from the bytes received: skips interim (1xx) replies (at most
// MaxInterimReplies of them), parses the final head, and collects at most maxBody bytes of
// its body.
class ReplyReader {
public:
    explicit ReplyReader(std::size_t maxBody) : maxBody_(maxBody) {}

    // The next bytes received. Bytes after the end of the reply are ignored.
    void Feed(const char* data, std::size_t size);
    // The peer closed the connection: ends a body framed by the close; raises when the reply
    // is not complete.
    void End();

    bool HeadDone() const { return headDone_; }
    const StatusLine& Status() const { return status_; }
    Framing BodyFraming() const { return framing_; }
    // The value of a header (the first of that name, without regard to case), or empty.
    std::string Header(const std::string& name) const;
    // The reply is complete, or its body reached maxBody bytes.
    bool Done() const { return done_; }
    // The body was cut at maxBody bytes.
    bool Truncated() const { return truncated_; }
    const std::string& Body() const { return body_; }

private:
    void ParseHead(const std::string& head);
    void Append(const char* data, std::size_t size);

    std::size_t maxBody_;
    std::string head_;
    bool headDone_ = false;
    std::size_t interim_ = 0;
    StatusLine status_;
    std::vector<std::pair<std::string, std::string>> headers_;
    Framing framing_ = Framing::None;
    std::uint64_t left_ = 0;
    ChunkDecoder chunks_;
    std::string body_;
    bool done_ = false;
    bool truncated_ = false;
};

// Most bytes of a reply head, and of one chunk-size or trailer line.
constexpr std::size_t MaxHeadSize = 16 * 1024;
constexpr std::size_t MaxChunkLine = 1024;
// Most interim replies before the final one, and most trailer lines after the last chunk.
constexpr std::size_t MaxInterimReplies = 100;
constexpr std::size_t MaxTrailerLines = 100;

// A connected socket and the clock, as the exchange below uses them.
class Link {
public:
    virtual ~Link() = default;
    // Milliseconds on a tick that may wrap around.
    virtual std::uint32_t Now() = 0;
    // Waits at most `milliseconds` until the socket can send (forWrite) or receive; false when
    // that time passed first.
    virtual bool Wait(bool forWrite, std::uint32_t milliseconds) = 0;
    // Sends or receives what the socket takes or has at once: the byte count (0 from Receive
    // when the peer has closed), or -1 when the call would block. A failure raises.
    virtual long Send(const char* data, std::size_t size) = 0;
    virtual long Receive(char* data, std::size_t size) = 0;
};

struct ExchangeEvents {
    std::function<void(TWorkMode mode, int count)> work;   // running count sent, then received
    std::function<void()> chunkStarted;                    // a chunked reply body begins
};

// The error code of a time limit that passed: Winsock's WSAETIMEDOUT.
constexpr unsigned long TimedOutCode = 10060;

// Sends the request head and reads the reply, receiving at most bufferSize bytes at a time,
// and returns the reply body (cut at HttpMaxReplyBody bytes). The whole exchange has `limit`
// milliseconds from the call: the time left is checked before every wait, so a peer that
// keeps sending ends at the limit as a silent one does, with EOSError(TimedOutCode) "No
// complete reply from <peer> within <limit>.". Raises EHTTPProtocolError as soon as the head
// of a reply other than 2xx is in, and Exception for a malformed or cut reply.
std::string Exchange(Link& link, const std::string& head, std::size_t bufferSize, std::uint32_t limit,
                     const std::string& peer, const ExchangeEvents& events);

// A time in milliseconds for a message: "3 s", "2.500 s".
std::string Seconds(unsigned milliseconds);

}  // namespace http_wire
