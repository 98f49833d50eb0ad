// The Winsock client against tests/http_test_server.py on 127.0.0.1: each kind of reply,
// each failure, the status events they end with, the work counts, the time limits, and
// handlers that throw.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

#include "base/exception.h"
#include "http/http.h"

namespace {

// Winsock's codes, as the client reports them.
constexpr unsigned long kRefused = 10061;    // WSAECONNREFUSED
constexpr unsigned long kTimedOut = 10060;   // WSAETIMEDOUT

// An unset variable gives an empty string, which SetUp and the refused and stall tests take as a
// setup failure.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class Client : public ::testing::Test {
protected:
    // Each handler checks that the sender is this fixture's client and logs status texts in order
    // and work counts split into reads and writes, so tests compare whole sequences.
    void SetUp() override {
        port = Env("VS_HTTP_PORT");
        ASSERT_FALSE(port.empty()) << "run through ctest: http_test_server.py sets VS_HTTP_PORT";
        http.OnStatus = [this](TIdHTTP* sender, TIdStatus, const std::string& text) {
            EXPECT_EQ(sender, &http);
            statuses.push_back(text);
        };
        http.OnWork = [this](TIdHTTP*, TWorkMode mode, int count) {
            (mode == TWorkMode::wmRead ? reads : writes).push_back(count);
        };
    }

    // The port is always written out; the default dotted host needs no name lookup, so a Get on it
    // fires no Resolving event and most tests expect kServed alone.
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + port + path;
    }

    // The head the client sends for a path of the server, as the server echoes it.
    std::string SentHead(const std::string& target, const std::string& host = "127.0.0.1") const {
        // The head expected back from the echoing paths, with the port in Host and the default
        // Accept and User-Agent of TIdHTTPRequest.
        return "GET " + target + " HTTP/1.1\r\nHost: " + host + ":" + port +
               "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
               "Connection: close\r\n\r\n";
    }

    // Get that must raise E; returns its message.
    template <class E>
    std::string Failure(const std::string& url, unsigned long expectedCode = 0) {
        // Any other exception type escapes to gtest and fails the test; a Get that returns adds a
        // failure and yields an empty message.
        try {
            std::string body = http.Get(url);
            ADD_FAILURE() << "Get returned " << body.size() << " bytes";
        } catch (const E& e) {
            // Only EOSError carries a Winsock code here, so the code check is compiled in for that
            // type alone.
            if constexpr (std::is_same_v<E, EOSError>) {
                EXPECT_EQ(e.ErrorCode(), expectedCode) << e.what();
            }
            return e.what();
        }
        return {};
    }

    // SCOPED_TRACE names the calling line, since the macro below is used from several tests; the
    // time must be at least 1.8 s, a little under the 2 s limit the callers set, and under 10 s,
    // far below the 30 s default, so an ignored limit fails.
    std::string ExpectTimesOut(const std::string& url, int line) {
        SCOPED_TRACE(testing::Message() << "called from line " << line);
        auto start = std::chrono::steady_clock::now();
        std::string message = Failure<EOSError>(url, kTimedOut);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, 1.8);
        EXPECT_LT(seconds, 10.0);
        return message;
    }

    TIdHTTP http;
    std::string port;
    std::vector<std::string> statuses;
    std::vector<int> reads, writes;
};

using Strings = std::vector<std::string>;
// A served Get on the dotted host fires these two; the next two are what closing that connection
// adds.
const Strings kServed = {"Connecting to 127.0.0.1.", "Connected."};
const Strings kClosed = {"Disconnecting from 127.0.0.1.", "Not connected."};
// A connect that failed, then Disconnect: no peer to name.
const Strings kNeverConnected = {"Connecting to 127.0.0.1.", "Disconnecting from .", "Not connected."};

// a is taken by value, so the joined list is a new copy: Then(kServed, kClosed) gives the four
// events of a served Get and its Disconnect.
Strings Then(Strings a, const Strings& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Client, ContentLengthBodyWithTheRequestAsSent) {
    // The percent escapes and + go out as given, and the path echoes the head, so the body must
    // equal the exact request.
    std::string target = "/length?comment=Hi%21+there%0D%0A&feedback=No&email=";
    EXPECT_EQ(http.Get(Url(target)), SentHead(target));
    EXPECT_EQ(http.Host, "127.0.0.1");
    EXPECT_EQ(http.Port, std::stoi(port));
    EXPECT_EQ(statuses, kServed);
    EXPECT_TRUE(http.Connected());
    http.Disconnect();
    EXPECT_EQ(statuses, Then(kServed, kClosed));
    EXPECT_FALSE(http.Connected());
    http.Disconnect();   // nothing open: no events
    EXPECT_EQ(statuses.size(), 4u);
}

TEST_F(Client, WorkCountsRunThroughTheReceiveBuffer) {
    // A 300-byte query makes the echoed head longer than the 256-byte receive buffer, so the reply
    // needs at least two receives.
    std::string target = "/length?comment=" + std::string(300, 'x');
    std::string body = http.Get(Url(target));
    ASSERT_EQ(body, SentHead(target));
    ASSERT_FALSE(writes.empty());
    // Write counts are running totals of request bytes, and the body is that request echoed, so
    // the last count equals the body's size.
    EXPECT_EQ(writes.back(), static_cast<int>(body.size()));
    // The reply head is rebuilt because read counts include the status line and headers as well as
    // the body.
    std::string replyHead = "HTTP/1.1 200 OK\r\nServer: vs-test\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n";
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads.back(), static_cast<int>(replyHead.size() + body.size()));
    // Read counts are running totals: each must rise, by at most RecvBufferSize (256) per receive.
    int previous = 0;
    for (int count : reads) {
        EXPECT_GT(count, previous);
        EXPECT_LE(count - previous, 256);
        previous = count;
    }
}

TEST_F(Client, EveryBodyFraming) {
    struct Case {
        const char* path;
        bool echo;        // the body is the request head
        Strings events;   // during Get
    } cases[] = {
        {"/chunked", true, Then(kServed, {"Chunk Started"})},
        {"/close", true, kServed},
        {"/interim", true, kServed},
        {"/empty", false, kServed},
    };
    // Each case clears the log and disconnects at the end, so the next Get does not open with the
    // previous connection's closing events.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        statuses.clear();
        // /empty returns no body; the other paths echo the request head whatever their framing.
        EXPECT_EQ(http.Get(Url(c.path)), c.echo ? SentHead(c.path) : "");
        EXPECT_EQ(statuses, c.events);
        http.Disconnect();
        EXPECT_EQ(statuses, Then(c.events, kClosed));
    }
}

TEST_F(Client, LongBodyCutAtTheCap) {
    std::string body = http.Get(Url("/large"));
    ASSERT_EQ(body.size(), HttpMaxReplyBody);
    // Byte i must be i % 251, so a byte lost, doubled or reordered at any offset of the capped
    // body is caught.
    for (std::size_t i = 0; i < body.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(body[i]), i % 251) << "byte " << i;
    http.Disconnect();
    EXPECT_EQ(statuses, Then(kServed, kClosed));
}

TEST_F(Client, HostNameIsResolvedFirst) {
    // localhost is a name, not a dotted address, so Resolving comes first and the Host header
    // carries the name.
    EXPECT_EQ(http.Get(Url("/length", "localhost")), SentHead("/length", "localhost"));
    EXPECT_EQ(statuses, Then({"Resolving hostname localhost."}, kServed));
}

TEST_F(Client, ErrorStatusRaisesWithTheStatusLine) {
    try {
        http.Get(Url("/error"));
        FAIL() << "Get returned";
    } catch (const EHTTPProtocolError& e) {
        EXPECT_STREQ(e.what(), "HTTP/1.1 404 Not Found");
        // The protocol error carries both the status line as its message and the numeric code.
        EXPECT_EQ(e.ErrorCode(), 404);
    }
    // An error status still came over a made connection, so it stays open until Disconnect fires
    // both closing events.
    EXPECT_EQ(statuses, kServed);
    http.Disconnect();
    EXPECT_EQ(statuses, Then(kServed, kClosed));
}

TEST_F(Client, RefusedConnection) {
    std::string refused = Env("VS_HTTP_REFUSED_PORT");
    ASSERT_FALSE(refused.empty());
    std::string message = Failure<EOSError>("http://127.0.0.1:" + refused + "/", kRefused);
    // The refusal's message names the address and port tried.
    EXPECT_NE(message.find("127.0.0.1 port " + refused), std::string::npos) << message;
    EXPECT_EQ(statuses, Strings{"Connecting to 127.0.0.1."});
    // The socket was made before the refusal, so the connection counts as open and Disconnect
    // fires the closing events with an empty peer.
    EXPECT_TRUE(http.Connected());
    http.Disconnect();
    EXPECT_EQ(statuses, kNeverConnected);
}

// A failure after the 2-second limit, not much later; returns its message.
#define EXPECT_TIMES_OUT(url) ExpectTimesOut(url, __LINE__)

TEST_F(Client, ServerThatNeverAnswers) {
    // ReadTimeout runs from "Connected." on, so a silent server raises after the limit with
    // kServed already fired.
    http.ReadTimeout = 2000;
    std::string message = EXPECT_TIMES_OUT(Url("/silent"));
    EXPECT_NE(message.find("within 2 s"), std::string::npos) << message;
    EXPECT_EQ(statuses, kServed);
    http.Disconnect();
    EXPECT_EQ(statuses, Then(kServed, kClosed));
}

TEST_F(Client, ServerThatKeepsSendingEndsAtTheLimitToo) {
    const struct {
        const char* path;
        Strings events;   // during Get
    } cases[] = {
        {"/endless-trailers", Then(kServed, {"Chunk Started"})},
        {"/endless-interim", kServed},
    };
    // Here bytes keep arriving, and the same 2 s limit must still end the exchange.
    http.ReadTimeout = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        statuses.clear();
        std::string message = EXPECT_TIMES_OUT(Url(c.path));
        EXPECT_NE(message.find("within 2 s"), std::string::npos) << message;
        EXPECT_EQ(statuses, c.events);
        http.Disconnect();
        EXPECT_EQ(statuses, Then(c.events, kClosed));
    }
}

TEST_F(Client, ConnectThatNeverCompletes) {
    std::string stall = Env("VS_HTTP_STALL_PORT");
    ASSERT_FALSE(stall.empty());
    // ConnectTimeout bounds the connect alone; "Connected." never fires, so Disconnect names no
    // peer.
    http.ConnectTimeout = 2000;
    EXPECT_TIMES_OUT("http://127.0.0.1:" + stall + "/");
    http.Disconnect();
    EXPECT_EQ(statuses, kNeverConnected);
}

TEST_F(Client, DefaultTimeLimitsAreThirtySeconds) {
    EXPECT_EQ(http.ConnectTimeout, 30000u);
    EXPECT_EQ(http.ReadTimeout, 30000u);
    EXPECT_EQ(http.RecvBufferSize, 256);
}

TEST_F(Client, CutOrForeignRepliesFail) {
    // A reply cut short or not HTTP raises a plain Exception after "Connected.", and the
    // connection still closes with both events.
    for (const char* path : {"/cut", "/garbage"}) {
        SCOPED_TRACE(path);
        statuses.clear();
        EXPECT_THROW(http.Get(Url(path)), Exception);
        EXPECT_EQ(statuses, kServed);
        http.Disconnect();
        EXPECT_EQ(statuses, Then(kServed, kClosed));
    }
}

TEST_F(Client, UnknownHostName) {
    auto start = std::chrono::steady_clock::now();
    // The lookup has the system's own limits; the test requires only that it fails before the 30 s
    // default.
    EXPECT_THROW(http.Get("http://no-such-host.invalid/"), EOSError);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(statuses, Strings{"Resolving hostname no-such-host.invalid."});
    // A failed lookup makes no socket, so unlike the refused case nothing is open and Disconnect
    // fires nothing.
    EXPECT_FALSE(http.Connected());
    http.Disconnect();
    EXPECT_EQ(statuses.size(), 1u);
}

TEST_F(Client, InvalidUrlRaisesBeforeAnyEvent) {
    // Another scheme and a blank in the query are refused before any status event or write.
    EXPECT_THROW(http.Get("https://127.0.0.1/"), Exception);
    EXPECT_THROW(http.Get(Url("/length?a b")), Exception);
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(writes.empty());
}

TEST_F(Client, NextGetClosesTheConnectionLeftOpen) {
    http.Get(Url("/length"));
    http.Get(Url("/close"));
    // The first Get's connection stays open; the second closes it with kClosed before its own
    // events.
    EXPECT_EQ(statuses, Then(Then(kServed, kClosed), kServed));
}

TEST_F(Client, ThrowingHandlerClosesTheConnection) {
    struct Case {
        const char* name;
        bool status;          // thrown from a status event, else a work event
        std::string text;     // the status text that throws
        TWorkMode mode = TWorkMode::wmRead;
    } cases[] = {
        {"on connecting", true, "Connecting to 127.0.0.1."},
        {"on connected", true, "Connected."},
        {"on chunk started", true, "Chunk Started"},
        {"on sending", false, "", TWorkMode::wmWrite},
        {"on receiving", false, "", TWorkMode::wmRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client per case, so each starts unconnected and the status count covers this
        // case alone.
        TIdHTTP client;
        int events = 0;
        client.OnStatus = [&](TIdHTTP*, TIdStatus, const std::string& text) {
            ++events;
            // The /chunked path is used so that "Chunk Started" fires and can be a throwing point
            // too.
            if (c.status && text == c.text) throw std::runtime_error(c.name);
        };
        client.OnWork = [&](TIdHTTP*, TWorkMode mode, int) {
            if (!c.status && mode == c.mode) throw std::runtime_error(c.name);
        };
        try {
            client.Get(Url("/chunked"));
            ADD_FAILURE() << "Get returned";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.name);
        }
        // Whichever event throws, the connection is dropped without events, so the Disconnect
        // after it has nothing to fire.
        EXPECT_FALSE(client.Connected());
        int before = events;
        client.Disconnect();
        EXPECT_EQ(events, before);   // nothing left to close
    }
}

TEST_F(Client, ThrowingHandlerWhileDisconnecting) {
    http.Get(Url("/length"));
    // The handler is swapped after Get, so only the hsDisconnecting event of the close throws.
    http.OnStatus = [](TIdHTTP*, TIdStatus status, const std::string&) {
        if (status == TIdStatus::hsDisconnecting) throw std::runtime_error("disconnect handler");
    };
    EXPECT_THROW(http.Disconnect(), std::runtime_error);
    // Disconnect drops its state before firing, so even a throwing closing handler leaves the
    // client unconnected.
    EXPECT_FALSE(http.Connected());
}

}  // namespace
