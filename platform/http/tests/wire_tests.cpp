// The client's wire format: URL splitting, the request head, status lines, chunk decoding
// and the reply's framing, fed in pieces of every size the receive loop can produce.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exception.h"
#include "http/http.h"
#include "http/wire.h"

using namespace http_wire;

namespace {

// Builds n copies of s; used to reach or pass the bounds on trailer lines and interim replies.
std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A complete interim reply and one trailer line, the repeated units of the bound and timeout
// cases.
const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kTrailer = "X-Trailer: more\r\n";

struct UrlCase {
    const char* url;
    const char* host;
    int port;
    const char* target;
};

// The scheme's case is ignored but the host is kept as written; an empty path becomes "/", also
// before a query, and the fragment is dropped with whatever it holds.
TEST(HttpUrl, SplitsHostPortAndTarget) {
    const UrlCase cases[] = {
        {"http://example.com/contact.php?comment=a+b&x=%0D", "example.com", 80, "/contact.php?comment=a+b&x=%0D"},
        {"HTTP://Example.COM", "Example.COM", 80, "/"},
        {"http://127.0.0.1:8080/x", "127.0.0.1", 8080, "/x"},
        {"http://h:65535/", "h", 65535, "/"},
        {"http://h?q=1", "h", 80, "/?q=1"},
        {"http://h/p?q#frag ment", "h", 80, "/p?q"},
        {"http://my-host_1.example/", "my-host_1.example", 80, "/"},
    };
    for (const UrlCase& c : cases) {
        Url u = ParseUrl(c.url);
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.target, c.target) << c.url;
    }
}

// Refused: other schemes, a missing host, user info, bracketed hosts, ports that are empty,
// non-decimal, 0 or above 65535, and blanks, control bytes or bytes outside ASCII in the target or
// host.
TEST(HttpUrl, RefusesWhatCannotBeSentAsGiven) {
    const char* cases[] = {
        "https://h/", "ftp://h/", "example.com/x", "http:/h/", "http://", "http://:80/", "http://u:p@h/",
        "http://[::1]/", "http://h:0/", "http://h:65536/", "http://h:/", "http://h:8a/", "http://h:123456/",
        "http://h/a b", "http://h/a\r\nX-Injected: 1", "http://h/\xE9", "http://h/\x7F", "http://h\t/",
    };
    for (const char* url : cases) EXPECT_THROW(ParseUrl(url), Exception) << url;
}

TEST(HttpUrl, NumericAddressIsFourDecimalParts) {
    for (const char* yes : {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.20.30.40"})
        EXPECT_TRUE(IsNumericAddress(yes)) << yes;
    for (const char* no : {"256.0.0.1", "1.2.3", "1.2.3.4.5", "01.2.3.4", "1.2.3.4.", ".1.2.3", "", "1..2.3",
                           "localhost", "a.b.c.d", "1234.1.1.1", "1.2.3.-4", "127.1"})
        EXPECT_FALSE(IsNumericAddress(no)) << no;
}

TEST(HttpRequest, HeadAsSent) {
    TIdHTTPRequest defaults;
    // The target goes out as parsed, the query included, and the head ends with an empty line.
    EXPECT_EQ(RequestHead(ParseUrl("http://vs.example/contact.php?comment=Hi%21&feedback=No"), defaults.Accept,
                          defaults.UserAgent),
              "GET /contact.php?comment=Hi%21&feedback=No HTTP/1.1\r\n"
              "Host: vs.example\r\n"
              "Accept: text/html, */*\r\n"
              "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
              "Connection: close\r\n"
              "\r\n");
    // A port other than 80 is part of Host; empty headers are left out.
    EXPECT_EQ(RequestHead(ParseUrl("http://127.0.0.1:8081"), "", ""),
              "GET / HTTP/1.1\r\nHost: 127.0.0.1:8081\r\nConnection: close\r\n\r\n");
    // CR or LF inside either header value raises, so a caller's value cannot add lines to the
    // head.
    EXPECT_THROW(RequestHead(ParseUrl("http://h/"), "text/html\r\nX: 1", "ua"), Exception);
    EXPECT_THROW(RequestHead(ParseUrl("http://h/"), "text/html", "ua\n"), Exception);
}

// text keeps the whole line; the reason may be missing or empty after a blank, and keeps inner
// tabs.
TEST(HttpStatusLine, ParsesVersionCodeAndReason) {
    StatusLine s;
    ASSERT_TRUE(ParseStatusLine("HTTP/1.1 404 Not Found", s));
    EXPECT_EQ(s.text, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(s.major, 1);
    EXPECT_EQ(s.minor, 1);
    EXPECT_EQ(s.code, 404);
    EXPECT_EQ(s.reason, "Not Found");
    ASSERT_TRUE(ParseStatusLine("HTTP/1.0 204", s));
    EXPECT_EQ(s.code, 204);
    EXPECT_EQ(s.reason, "");
    ASSERT_TRUE(ParseStatusLine("HTTP/1.1 200 ", s));
    EXPECT_EQ(s.reason, "");
    ASSERT_TRUE(ParseStatusLine("HTTP/1.1 500 Internal\tServer Error", s));
    EXPECT_EQ(s.reason, "Internal\tServer Error");
}

TEST(HttpStatusLine, RefusesOtherLines) {
    StatusLine s;
    // Refused: a code of other than three digits, a version without its dot, a doubled blank,
    // another protocol or lower case, a control byte in the reason, and lines that are not a
    // status line.
    for (const char* line : {"", "HTTP/1.1 20 OK", "HTTP/1.1 2000 OK", "HTTP/11 200 OK", "HTTP/1.1  200 OK",
                             "ICY 200 OK", "http/1.1 200 OK", "HTTP/1.1 2x0 OK", "HTTP/1.1 200 O\x01K",
                             "<html><body>200</body></html>"})
        EXPECT_FALSE(ParseStatusLine(line, s)) << line;
}

TEST(HttpStatusText, TextsOfTheEvents) {
    EXPECT_EQ(HttpStatusText(TIdStatus::hsResolving, "vs.example"), "Resolving hostname vs.example.");
    EXPECT_EQ(HttpStatusText(TIdStatus::hsConnecting, "10.0.0.1"), "Connecting to 10.0.0.1.");
    EXPECT_EQ(HttpStatusText(TIdStatus::hsConnected), "Connected.");
    EXPECT_EQ(HttpStatusText(TIdStatus::hsDisconnecting, "10.0.0.1"), "Disconnecting from 10.0.0.1.");
    EXPECT_EQ(HttpStatusText(TIdStatus::hsDisconnecting), "Disconnecting from .");
    EXPECT_EQ(HttpStatusText(TIdStatus::hsDisconnected), "Not connected.");
    EXPECT_EQ(HttpStatusText(TIdStatus::hsStatusText, HttpChunkStarted), "Chunk Started");
}

// Decodes data in pieces of `piece` bytes; returns the bytes the decoder took.
std::size_t DecodeInPieces(ChunkDecoder& d, const std::string& data, std::size_t piece, std::string& out) {
    // Feeding stops once the decoder is done, and Feed returns how many bytes of the piece it
    // took, so the total stops at the body's end and later bytes stay with the caller.
    std::size_t taken = 0;
    for (std::size_t at = 0; at < data.size() && !d.Done(); at += piece) {
        std::string part = data.substr(at, piece);
        taken += d.Feed(part.data(), part.size(), out);
    }
    return taken;
}

TEST(HttpChunks, DecodesInEveryPieceSize) {
    // A chunk extension after the size is skipped, a blank after the size ("A ", 10 bytes) is
    // allowed, and one trailer line comes before the final empty line.
    const std::string body = "5\r\nHello\r\n7;name=value\r\n, world\r\nA \r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n";
    for (std::size_t piece = 1; piece <= body.size(); ++piece) {
        ChunkDecoder d;
        std::string out;
        // "NEXT" follows the body and must not be taken, for every piece size from 1 byte to the
        // whole body.
        EXPECT_EQ(DecodeInPieces(d, body + "NEXT", piece, out), body.size()) << "piece " << piece;
        EXPECT_TRUE(d.Done()) << "piece " << piece;
        EXPECT_EQ(out, "Hello, world0123456789") << "piece " << piece;
    }
}

TEST(HttpChunks, BareLineFeedsAndUpperCaseHex) {
    ChunkDecoder d;
    std::string out;
    // 1F is 31 bytes; sizes in upper case hex and lines ended by LF alone both decode.
    std::string body = "3\nabc\n1F\n" + std::string(31, 'x') + "\n0\n\n";
    EXPECT_EQ(d.Feed(body.data(), body.size(), out), body.size());
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(out, "abc" + std::string(31, 'x'));
}

TEST(HttpChunks, TrailerLinesUpToTheBound) {
    ChunkDecoder d;
    std::string out;
    // Exactly MaxTrailerLines trailer lines are accepted; one more is refused in the malformed
    // cases.
    std::string body = "2\r\nab\r\n0\r\n" + Repeat(kTrailer, MaxTrailerLines) + "\r\n";
    EXPECT_EQ(d.Feed(body.data(), body.size(), out), body.size());
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(out, "ab");
}

TEST(HttpChunks, NotDoneBeforeTheTrailerEnds) {
    ChunkDecoder d;
    std::string out;
    // All data is out but the empty line ending the trailer has not come, so the decoder is not
    // done.
    std::string body = "2\r\nab\r\n0\r\nX: 1\r\n";
    d.Feed(body.data(), body.size(), out);
    EXPECT_FALSE(d.Done());
    EXPECT_EQ(out, "ab");
}

TEST(HttpChunks, RefusesMalformedChunks) {
    const std::string cases[] = {
        "Z\r\n",                              // not hex
        "\r\n",                               // no size
        "5 x\r\nHello\r\n",                   // junk after the size
        "-5\r\n",                             // sign
        "5\r\nHelloX\r\n",                    // more data than the size
        "1234567890ABCDEF\r\n",               // 16 hex digits
        "1" + std::string(2000, ' ') + "\r\n",  // size line without end
        "0\r\n" + std::string(2000, 'T'),      // trailer line without end
        "0\r\n" + Repeat(kTrailer, MaxTrailerLines + 1),   // trailer lines without end
    };
    for (const std::string& c : cases) {
        // A new decoder for each case, so every malformed input meets a decoder at its start.
        ChunkDecoder d;
        std::string out;
        EXPECT_THROW(d.Feed(c.data(), c.size(), out), Exception) << c.substr(0, 20);
    }
}

// A reply read in pieces of `piece` bytes, as the receive loop feeds it; End() when `close`.
struct Read {
    std::string body;
    bool done = false;
    bool truncated = false;
    int code = 0;
    Framing framing = Framing::None;
};

// Feeding stops once the reader is done, as the receive loop does; End stands for the connection's
// close, which ends a close-framed body and is where the cut cases below must be refused.
Read ReadReply(const std::string& reply, std::size_t piece, bool close, std::size_t maxBody = HttpMaxReplyBody) {
    ReplyReader r(maxBody);
    for (std::size_t at = 0; at < reply.size() && !r.Done(); at += piece) {
        std::string part = reply.substr(at, piece);
        r.Feed(part.data(), part.size());
    }
    if (close) r.End();
    return {r.Body(), r.Done(), r.Truncated(), r.Status().code, r.BodyFraming()};
}

struct FramingCase {
    const char* name;
    std::string reply;
    bool needsClose;      // the body ends only with the connection
    Framing framing;
    int code;
    std::string body;
};

TEST(HttpReply, FramesTheBody) {
    // Framing::None when no body is read (length zero, 204); chunked wins over Content-Length when
    // chunked is among the codings; any other coding leaves the close to end the body; bytes after
    // a framed body are ignored.
    const FramingCase cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nHelloEXTRA", false, Framing::Length, 200, "Hello"},
        {"length twice, same value", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nhi", false,
         Framing::Length, 200, "hi"},
        {"length zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nEXTRA", false, Framing::None, 200, ""},
        {"chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\nEXTRA",
         false, Framing::Chunked, 200, "Wikipedia"},
        {"chunked wins over length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
         false, Framing::Chunked, 200, "ok"},
        {"other coding ends with the close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nraw", true,
         Framing::Close, 200, "raw"},
        {"close", "HTTP/1.0 200 OK\r\nServer: t\r\n\r\nThank you!\r\nBye", true, Framing::Close, 200,
         "Thank you!\r\nBye"},
        {"close, empty body", "HTTP/1.1 200 OK\r\n\r\n", true, Framing::Close, 200, ""},
        {"bare line feeds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nhi", false, Framing::Length, 200, "hi"},
        {"interim replies skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n!",
         false, Framing::Length, 200, "!"},
        {"interim replies up to the bound",
         Repeat(kContinue, MaxInterimReplies) + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         Framing::Length, 200, "ok"},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, Framing::None, 204, ""},
        {"error status keeps its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", false,
         Framing::Length, 404, "nope"},
    };
    for (const FramingCase& c : cases) {
        // Pieces of 1, 3, 7 and 256 bytes and the whole reply split the head and body at different
        // places; without End the reply is done only when its framing has its own end.
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{256}, c.reply.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Read without = ReadReply(c.reply, piece, false);
            EXPECT_EQ(without.done, !c.needsClose);
            Read r = ReadReply(c.reply, piece, true);
            EXPECT_TRUE(r.done);
            EXPECT_FALSE(r.truncated);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.framing, c.framing);
            EXPECT_EQ(r.body, c.body);
        }
    }
}

// Names match in any case and the value is trimmed of blanks; of two matching headers the first
// one is returned, and a missing one gives "".
TEST(HttpReply, HeaderLookupIgnoresCase) {
    ReplyReader r(100);
    std::string reply = "HTTP/1.1 200 OK\r\nX-Thing:  two words \r\nx-thing: second\r\nContent-Length: 0\r\n\r\n";
    r.Feed(reply.data(), reply.size());
    EXPECT_EQ(r.Header("X-THING"), "two words");
    EXPECT_EQ(r.Header("Missing"), "");
}

TEST(HttpReply, BodyCutAtTheCap) {
    // With a cap of 10 bytes: a body longer than the cap is cut and marked truncated, and the
    // reader is done without End even for close framing; a body of exactly 10 is not truncated,
    // though close framing still needs End to know no more follows.
    const std::string big(100, 'b');
    struct Case {
        const char* name;
        std::string reply;
        bool close;
        bool truncated;
        std::size_t kept;
    } cases[] = {
        {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + big, false, true, 10},
        {"length at the cap", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + big.substr(0, 10), false, false, 10},
        {"chunks over the cap", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n" + big + "\r\n0\r\n\r\n",
         false, true, 10},
        {"close over the cap", "HTTP/1.1 200 OK\r\n\r\n" + big, false, true, 10},
        {"close at the cap", "HTTP/1.1 200 OK\r\n\r\n" + big.substr(0, 10), true, false, 10},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{256}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Read r = ReadReply(c.reply, piece, c.close, 10);
            EXPECT_TRUE(r.done);
            EXPECT_EQ(r.truncated, c.truncated);
            EXPECT_EQ(r.body, big.substr(0, c.kept));
        }
    }
}

// Cut replies are refused only once End reports the close; malformed ones raise while being fed.
TEST(HttpReply, RefusesMalformedOrCutReplies) {
    struct Case {
        const char* name;
        std::string reply;
        bool close;
    } cases[] = {
        {"no reply at all", "", true},
        {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-", true},
        {"closed inside a length body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", true},
        {"closed inside chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true},
        {"closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", true},
        {"not HTTP", "<html>hello</html>\r\n\r\n", false},
        {"bad status line", "HTTP/1.1 OK\r\n\r\n", false},
        {"header without colon", "HTTP/1.1 200 OK\r\nBroken header\r\n\r\n", false},
        {"blank in header name", "HTTP/1.1 200 OK\r\nContent Length: 5\r\n\r\n", false},
        {"empty header name", "HTTP/1.1 200 OK\r\n: 5\r\n\r\n", false},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nHello", false},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nHello", false},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false},
        {"endless head", "HTTP/1.1 200 OK\r\nX: " + std::string(MaxHeadSize, 'a'), false},
        {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n", false},
        {"interim replies without end", Repeat(kContinue, MaxInterimReplies + 1), false},
        {"trailer lines without end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + Repeat(kTrailer, MaxTrailerLines + 1), false},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{256}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_THROW(ReadReply(c.reply, piece, c.close), Exception);
        }
    }
}

// A made-up socket and clock for the exchange. Each Send or Receive takes `step` ms; Receive
// hands out what `peer` sends next (nothing yet: the call would block). Wait is ready at once
// unless the peer is silent, when it uses up the time it was given. Past 100000 calls it
// throws, so an exchange that never ends fails the test instead of holding it.
class FakeLink : public Link {
public:
    // A 32-bit millisecond tick, so the wrap case can start it just below the top.
    std::uint32_t clock = 0;
    std::uint32_t step = 1;
    bool silent = false;
    std::function<std::string()> peer;
    std::string sent;
    // The wait after a silent read shows how much of the limit remained.
    std::vector<std::uint32_t> waits;   // the time given to each Wait

    std::uint32_t Now() override { return clock; }
    bool Wait(bool forWrite, std::uint32_t milliseconds) override {
        Count();
        waits.push_back(milliseconds);
        // Only read waits go silent; a wait to write is ready at once, so the request always goes
        // out.
        if (silent && !forWrite) {
            clock += milliseconds;
            return false;
        }
        return true;
    }
    long Send(const char* data, std::size_t size) override {
        Count();
        clock += step;
        sent.append(data, size);
        return static_cast<long>(size);
    }
    long Receive(char* data, std::size_t size) override {
        Count();
        clock += step;
        std::string bytes = peer ? peer() : std::string();
        if (bytes.empty()) return -1;
        // Each piece must fit the receive buffer (256 in Exchanged); a larger one is an error in
        // the test, not in the client.
        if (bytes.size() > size) throw std::logic_error("the fake peer sent more than the buffer takes");
        bytes.copy(data, bytes.size());
        return static_cast<long>(bytes.size());
    }

private:
    void Count() {
        if (++calls_ > 100000) throw std::logic_error("the exchange does not end");
    }
    int calls_ = 0;
};

// The request is sent as given, so link.sent can be compared with it.
const std::string kRequest = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";

// The exchange over the fake with a 3-second limit; the work events are counted.
std::string Exchanged(FakeLink& link, std::vector<int>* reads = nullptr) {
    ExchangeEvents events;
    events.work = [reads](TWorkMode mode, int count) {
        if (reads && mode == TWorkMode::wmRead) reads->push_back(count);
    };
    // 256-byte receives, a 3000 ms limit, and the peer name that the timeout message quotes.
    return Exchange(link, kRequest, 256, 3000, "10.0.0.1 port 80", events);
}

// A peer that sends `head`, then `line` again and again, one piece per receive.
std::function<std::string()> Endless(const std::string& head, const std::string& line) {
    // first is a copy held by the mutable lambda, so head is returned on the first call only and
    // line on every call after.
    return [head, line, first = true]() mutable {
        if (!first) return line;
        first = false;
        return head;
    };
}

TEST(HttpExchange, ALimitHoldsWhileThePeerKeepsSending) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n";
    const struct {
        const char* name;
        std::uint32_t start;   // the tick at the start
        std::uint32_t step;    // ms per send or receive
        std::function<std::string()> peer;
    } cases[] = {
        // 60 lines or replies in the 3 s: below the bounds of their count, so the time ends it.
        {"endless trailer lines", 0, 50, Endless(chunked, kTrailer)},
        {"endless interim replies", 0, 50, Endless(kContinue, kContinue)},
        {"the tick wraps meanwhile", 0xFFFFFF00u, 50, Endless(chunked, kTrailer)},
        {"ready, but never any bytes", 0, 1, [] { return std::string(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink link;
        link.clock = c.start;
        link.step = c.step;
        link.peer = c.peer;
        try {
            Exchanged(link);
            ADD_FAILURE() << "the exchange returned";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.ErrorCode(), TimedOutCode);
            // The timeout names the peer and the limit in whole seconds.
            EXPECT_STREQ(e.what(), "No complete reply from 10.0.0.1 port 80 within 3 s.");
        }
        // The unsigned difference gives the elapsed time across a wrap too; the exchange must end
        // at the first step that reaches the limit.
        std::uint32_t used = link.clock - c.start;
        EXPECT_GE(used, 3000u);
        EXPECT_LE(used, 3000u + c.step) << "ended at the limit";
        // The whole request went out before any reply was read.
        EXPECT_EQ(link.sent, kRequest);
    }
}

TEST(HttpExchange, ASilentPeerGetsTheTimeLeftAndNoMore) {
    FakeLink link;
    link.step = 40;
    link.silent = true;
    EXPECT_THROW(Exchanged(link), EOSError);
    // The send took 40 ms of the 3000; the one wait for the reply gets the rest.
    EXPECT_EQ(link.waits, (std::vector<std::uint32_t>{3000, 2960}));
    // The silent wait used exactly the 2960 ms it was given, ending at the limit and not past it.
    EXPECT_EQ(link.clock, 3000u);
}

TEST(HttpExchange, AReplyThatEndsInTimeIsRead) {
    // The head, then the body one byte a receive: 29 receives in all.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\n";
    const std::string body = "Thank you for your comments!";
    for (std::uint32_t step : {103u, 104u}) {
        SCOPED_TRACE(step);
        FakeLink link;
        link.step = step;
        // Call 0 returns the head; each later call returns one byte, body[at - 2] once at has been
        // bumped, so the 29th call gives the 28th byte.
        link.peer = [&, at = std::size_t{0}]() mutable {
            return at++ == 0 ? head : body.substr(at - 2, 1);
        };
        std::vector<int> reads;
        // After the send and 28 receives the last receive starts at 29 steps: in time or not.
        if (29 * step < 3000) {
            EXPECT_EQ(Exchanged(link, &reads), body);
            // The last read count covers the head and the body.
            EXPECT_EQ(reads.back(), static_cast<int>(head.size() + body.size()));
        } else {
            EXPECT_THROW(Exchanged(link, &reads), EOSError);
        }
    }
}

TEST(HttpExchange, ARequestThatCannotBeSentEndsAtTheLimitToo) {
    struct Stuck : FakeLink {
        // Every send fails after 7 ms and nothing is appended, so the exchange must end by its
        // limit, within one 7 ms attempt past 3000.
        long Send(const char*, std::size_t) override {
            clock += 7;
            return -1;
        }
    } link;
    EXPECT_THROW(Exchanged(link), EOSError);
    EXPECT_GE(link.clock, 3000u);
    EXPECT_LE(link.clock, 3007u);
    EXPECT_TRUE(link.sent.empty());
}

}  // namespace
