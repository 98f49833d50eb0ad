// The scripted twin of the client: events in order with their sender, the body or the
// failure, the requests recorded as the Windows client sends them, and the connection's
// closing events fired once.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/exception.h"
#include "http/host/http_host.h"
#include "http/http.h"

namespace {

using http_host::Status;
using http_host::Work;

class HostClient : public ::testing::Test {
protected:
    // Reset empties the process-wide queue and request log, so each test starts with nothing
    // scripted; status events are logged as "status <enum index> <text>", hsResolving being 0 up
    // to hsDisconnected at 4.
    void SetUp() override {
        http_host::Reset();
        http.OnStatus = [this](TIdHTTP* sender, TIdStatus status, const std::string& text) {
            EXPECT_EQ(sender, &http);
            log.push_back("status " + std::to_string(static_cast<int>(status)) + " " + text);
        };
        http.OnWork = [this](TIdHTTP* sender, TWorkMode mode, int count) {
            EXPECT_EQ(sender, &http);
            log.push_back(std::string(mode == TWorkMode::wmRead ? "read " : "write ") + std::to_string(count));
        };
    }

    // A reply that connects, writes 90 bytes, reads 256 then 300 (running totals) and has closing
    // events, so Get leaves the connection open.
    static http_host::Reply Served(const std::string& body) {
        return {{Status(TIdStatus::hsConnecting, "Connecting to 10.0.0.1."), Status(TIdStatus::hsConnected, "Connected."),
                 Work(TWorkMode::wmWrite, 90), Work(TWorkMode::wmRead, 256), Work(TWorkMode::wmRead, 300)},
                std::nullopt,
                body,
                {Status(TIdStatus::hsDisconnecting, "Disconnecting from 10.0.0.1."),
                 Status(TIdStatus::hsDisconnected, "Not connected.")}};
    }

    TIdHTTP http;
    std::vector<std::string> log;
};

TEST_F(HostClient, GetFiresTheScriptAndReturnsTheBody) {
    http_host::QueueReply(Served("Thank you!"));
    EXPECT_EQ(http.Get("http://vs.example/contact.php?comment=Hi"), "Thank you!");
    EXPECT_EQ(log, (std::vector<std::string>{"status 1 Connecting to 10.0.0.1.", "status 2 Connected.", "write 90",
                                             "read 256", "read 300"}));
    EXPECT_TRUE(http.Connected());
    log.clear();
    http.Disconnect();
    // The first Disconnect fired and cleared the closing events, so the second adds nothing to the
    // log.
    http.Disconnect();   // the second finds nothing open
    EXPECT_EQ(log, (std::vector<std::string>{"status 3 Disconnecting from 10.0.0.1.", "status 4 Not connected."}));
    EXPECT_FALSE(http.Connected());
}

TEST_F(HostClient, RecordsTheRequestAsSent) {
    http_host::QueueReply(Served(""));
    http_host::QueueReply(Served(""));
    // The Port set here is overwritten by Get with the URL's port, 80 when the URL names none.
    http.Port = 1;
    http.Get("http://vs.example/contact.php?comment=a+b&feedback=No");
    // Request headers are read at each Get, so only the second head carries the new User-Agent.
    http.Request.UserAgent = "Tester";
    http.Get("http://127.0.0.1:8080/x");
    const auto& requests = http_host::Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, "http://vs.example/contact.php?comment=a+b&feedback=No");
    EXPECT_EQ(requests[0].host, "vs.example");
    EXPECT_EQ(requests[0].port, 80);
    EXPECT_EQ(requests[0].head,
              "GET /contact.php?comment=a+b&feedback=No HTTP/1.1\r\nHost: vs.example\r\nAccept: text/html, */*\r\n"
              "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\nConnection: close\r\n\r\n");
    // Port 8080 is not 80, so it is written into the Host header.
    EXPECT_EQ(requests[1].head,
              "GET /x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept: text/html, */*\r\nUser-Agent: Tester\r\n"
              "Connection: close\r\n\r\n");
    EXPECT_EQ(http.Host, "127.0.0.1");
    EXPECT_EQ(http.Port, 8080);
    // Two Gets took both queued replies.
    EXPECT_EQ(http_host::PendingReplies(), 0u);
}

TEST_F(HostClient, ScriptedFailureComesAfterItsEvents) {
    // No closing events: Get leaves nothing open, so the Disconnect below fires nothing and the
    // log keeps its one entry.
    http_host::QueueReply({{Status(TIdStatus::hsResolving, "Resolving hostname vs.example.")},
                           "Host not found",
                           "",
                           {}});
    try {
        http.Get("http://vs.example/");
        FAIL() << "Get returned";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Host not found");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"status 0 Resolving hostname vs.example."}));
    EXPECT_FALSE(http.Connected());
    http.Disconnect();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(HostClient, FailureWithTheConnectionLeftOpen) {
    // Closing events with a failure model a refused connect: the connection counts as open after
    // Get raised, and Disconnect fires them with an empty peer.
    http_host::QueueReply({{Status(TIdStatus::hsConnecting, "Connecting to 127.0.0.1.")},
                           "Connection refused",
                           "",
                           {Status(TIdStatus::hsDisconnecting, "Disconnecting from ."),
                            Status(TIdStatus::hsDisconnected, "Not connected.")}});
    EXPECT_THROW(http.Get("http://127.0.0.1/"), Exception);
    EXPECT_TRUE(http.Connected());
    http.Disconnect();
    EXPECT_EQ(log, (std::vector<std::string>{"status 1 Connecting to 127.0.0.1.", "status 3 Disconnecting from .",
                                             "status 4 Not connected."}));
}

TEST_F(HostClient, NextGetClosesTheOpenConnectionFirst) {
    http_host::QueueReply(Served("one"));
    // The second reply has no closing events, so it leaves nothing open after it.
    http_host::QueueReply({{Status(TIdStatus::hsConnected, "Connected.")}, std::nullopt, "two", {}});
    http.Get("http://vs.example/");
    log.clear();
    EXPECT_EQ(http.Get("http://vs.example/"), "two");
    // The first connection's closing events come before any event of the next reply.
    EXPECT_EQ(log, (std::vector<std::string>{"status 3 Disconnecting from 10.0.0.1.", "status 4 Not connected.",
                                             "status 2 Connected."}));
}

TEST_F(HostClient, UnscriptedOrInvalidRequests) {
    try {
        http.Get("http://vs.example/a");
        FAIL() << "Get returned";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "No HTTP reply scripted for http://vs.example/a.");
    }
    // A Get with nothing queued was still recorded, since recording comes before the queue is
    // checked.
    EXPECT_EQ(http_host::Requests().size(), 1u);
    http_host::QueueReply(Served("unused"));
    EXPECT_THROW(http.Get("https://vs.example/"), Exception);
    EXPECT_THROW(http.Get("http://vs.example/a b"), Exception);
    // Both invalid URLs were refused at parsing, before recording and before taking a reply, so
    // the queued reply is still there.
    EXPECT_EQ(http_host::Requests().size(), 1u);   // refused before anything was recorded
    EXPECT_EQ(http_host::PendingReplies(), 1u);
}

TEST_F(HostClient, HandlerExceptionDropsTheConnection) {
    http_host::QueueReply(Served("body"));
    http.OnWork = [](TIdHTTP*, TWorkMode, int count) {
        // Throws on the first read count, after the status and write events; Drop discards the
        // closing events, so the Disconnect below fires nothing.
        if (count == 256) throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(http.Get("http://vs.example/"), std::runtime_error);
    EXPECT_FALSE(http.Connected());
    log.clear();
    http.Disconnect();
    EXPECT_TRUE(log.empty());
}

}  // namespace
