#pragma once
// The scripted twin of the client component on the host. A test queues what each Get does
// (its events in order, then its body or its failure) and what closing its connection fires,
// and reads back the requests made: the URL, the host and port Get took from it, and the
// request head the Windows client would send for it.
//
//   http_host::Reset();
//   http_host::QueueReply({{http_host::Status(TIdStatus::hsConnecting, "Connecting to 10.0.0.1."),
//                           http_host::Status(TIdStatus::hsConnected, "Connected."),
//                           http_host::Work(TWorkMode::wmRead, 120)},
//                          std::nullopt, "Thank you!",
//                          {http_host::Status(TIdStatus::hsDisconnecting, "Disconnecting from 10.0.0.1."),
//                           http_host::Status(TIdStatus::hsDisconnected, "Not connected.")}});
//
// Get checks and splits the URL as the Windows client does (an invalid one raises before
// anything is recorded), records the request, closes a connection left open (firing its
// closing events), then takes the next queued reply: it fires the reply's events, then raises
// Exception(failure) when failure is set, or returns body. With nothing queued it raises
// Exception("No HTTP reply scripted for <url>."). The connection counts as open after a Get
// whose reply has closing events, until Disconnect, the next Get or a handler's exception.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "http/http.h"

namespace http_host {

struct Event {
    bool work = false;                      // a work event, else a status event
    TIdStatus status = TIdStatus::hsStatusText;
    std::string text;
    TWorkMode mode = TWorkMode::wmRead;
    int count = 0;
};

Event Status(TIdStatus status, const std::string& text);
Event Work(TWorkMode mode, int count);

struct Reply {
    std::vector<Event> events;              // fired by Get, in order
    std::optional<std::string> failure;     // Get raises Exception with this message
    std::string body;                       // else Get returns it
    std::vector<Event> closing;             // fired when the connection is closed
};

struct RequestRecord {
    std::string url;
    std::string host;
    int port = 0;
    std::string head;                       // request line and headers, as sent on Windows
};

// No queued reply, no recorded request.
void Reset();
void QueueReply(const Reply& reply);
std::size_t PendingReplies();
const std::vector<RequestRecord>& Requests();

}  // namespace http_host
