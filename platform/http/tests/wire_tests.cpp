// The client's wire format: URL splitting, the request head, status lines, chunk decoding
// and the reply's framing, fed in pieces of every size the receive loop can produce.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/exception.h"
#include "http/http.h"
#include "http/wire.h"

using namespace http_wire;

namespace {

struct UrlCase {
    const char* url;
    const char* host;
    int port;
    const char* target;
};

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
    EXPECT_THROW(RequestHead(ParseUrl("http://h/"), "text/html\r\nX: 1", "ua"), Exception);
    EXPECT_THROW(RequestHead(ParseUrl("http://h/"), "text/html", "ua\n"), Exception);
}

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
    std::size_t taken = 0;
    for (std::size_t at = 0; at < data.size() && !d.Done(); at += piece) {
        std::string part = data.substr(at, piece);
        taken += d.Feed(part.data(), part.size(), out);
    }
    return taken;
}

TEST(HttpChunks, DecodesInEveryPieceSize) {
    const std::string body = "5\r\nHello\r\n7;name=value\r\n, world\r\nA \r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n";
    for (std::size_t piece = 1; piece <= body.size(); ++piece) {
        ChunkDecoder d;
        std::string out;
        EXPECT_EQ(DecodeInPieces(d, body + "NEXT", piece, out), body.size()) << "piece " << piece;
        EXPECT_TRUE(d.Done()) << "piece " << piece;
        EXPECT_EQ(out, "Hello, world0123456789") << "piece " << piece;
    }
}

TEST(HttpChunks, BareLineFeedsAndUpperCaseHex) {
    ChunkDecoder d;
    std::string out;
    std::string body = "3\nabc\n1F\n" + std::string(31, 'x') + "\n0\n\n";
    EXPECT_EQ(d.Feed(body.data(), body.size(), out), body.size());
    EXPECT_TRUE(d.Done());
    EXPECT_EQ(out, "abc" + std::string(31, 'x'));
}

TEST(HttpChunks, NotDoneBeforeTheTrailerEnds) {
    ChunkDecoder d;
    std::string out;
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
    };
    for (const std::string& c : cases) {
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
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false, Framing::None, 204, ""},
        {"error status keeps its body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope", false,
         Framing::Length, 404, "nope"},
    };
    for (const FramingCase& c : cases) {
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

TEST(HttpReply, HeaderLookupIgnoresCase) {
    ReplyReader r(100);
    std::string reply = "HTTP/1.1 200 OK\r\nX-Thing:  two words \r\nx-thing: second\r\nContent-Length: 0\r\n\r\n";
    r.Feed(reply.data(), reply.size());
    EXPECT_EQ(r.Header("X-THING"), "two words");
    EXPECT_EQ(r.Header("Missing"), "");
}

TEST(HttpReply, BodyCutAtTheCap) {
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
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{256}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_THROW(ReadReply(c.reply, piece, c.close), Exception);
        }
    }
}

}  // namespace
