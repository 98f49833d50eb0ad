// The client component over Winsock: a blocking GET on one IPv4 connection, with every
// wait bounded by select(). Only calls that Windows 2000's ws2_32 has (gethostbyname, not
// getaddrinfo).
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/syserror.h"
#include "http/http.h"
#include "http/wire.h"

// Fetches one http URL over a single IPv4 TCP connection on Winsock. Get parses the URL, builds
// the request head, resolves the host, connects with a wait bounded by ConnectTimeout, and then
// hands the socket to http_wire::Exchange through SocketLink, which supplies waits, sends, reads
// and the tick count. Impl holds the Winsock start result, the socket and the connected address,
// shared by Get, Disconnect, Drop and the destructor. Close resets both socket and peer, so
// Connected reads false afterwards. Winsock is started in the constructor and cleaned up in the
// destructor only if that start succeeded.
struct TIdHTTP::Impl {
    int startup = -1;             // WSAStartup's result; 0 when Winsock is ready
    SOCKET socket = INVALID_SOCKET;
    std::string peer;             // the address connected to; empty until connected

    void Close() {
        if (socket != INVALID_SOCKET) closesocket(socket);
        socket = INVALID_SOCKET;
        peer.clear();
    }
};

namespace {

// Falls back to the bare number when the system has no text for the code, so a message never ends
// in an empty reason.
std::string SystemText(int code) {
    std::string text = SystemErrorText(static_cast<unsigned long>(code));
    return text.empty() ? "Winsock error " + std::to_string(code) : text;
}

// Each Winsock failure becomes an EOSError carrying the Winsock code, so callers can match codes
// such as WSAETIMEDOUT.
[[noreturn]] void Fail(const std::string& what, int code) {
    throw EOSError(what + ": " + SystemText(code), static_cast<unsigned long>(code));
}

// Ties Exchange's timeout code to WSAETIMEDOUT, so both the connect timeout and the reply timeout
// report the same number.
static_assert(http_wire::TimedOutCode == WSAETIMEDOUT);

// Waits until the socket can be written (connect done, send room) or read; false on timeout.
bool Wait(SOCKET s, bool forWrite, DWORD milliseconds) {
    // The socket is also put in the exception set because Winsock reports a failed non-blocking
    // connect there. A true result therefore means only that something happened, not that it
    // succeeded.
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval tv;
    // Splits the limit into seconds and microseconds, e.g. 2500 ms becomes 2 s and 500000 us.
    tv.tv_sec = static_cast<long>(milliseconds / 1000);
    tv.tv_usec = static_cast<long>(milliseconds % 1000) * 1000;
    int n = select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &tv);
    if (n == SOCKET_ERROR) Fail("Waiting for the connection failed", WSAGetLastError());
    return n > 0;
}

// The connected socket and the system's tick for the exchange.
class SocketLink : public http_wire::Link {
public:
    SocketLink(SOCKET s, const std::string& where) : s_(s), where_(where) {}
    std::uint32_t Now() override { return GetTickCount(); }
    bool Wait(bool forWrite, std::uint32_t milliseconds) override { return ::Wait(s_, forWrite, milliseconds); }
    long Send(const char* data, std::size_t size) override {
        // The length is clamped to INT_MAX because send takes an int; a partial count is returned
        // and Exchange sends the rest.
        return Done(send(s_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0),
                    "Sending the request to ");
    }
    long Receive(char* data, std::size_t size) override {
        return Done(recv(s_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0),
                    "Reading the reply from ");
    }

private:
    // A byte count passes through, including recv's 0 for a closed peer. WSAEWOULDBLOCK becomes -1
    // so that Exchange waits again, and any other error throws with the peer named.
    long Done(int n, const char* what) {
        if (n != SOCKET_ERROR) return n;
        int error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) return -1;
        Fail(what + where_ + " failed", error);
    }

    SOCKET s_;
    std::string where_;
};

}  // namespace

// The WSAStartup result is stored instead of checked, so construction never throws; Get reports
// the failure.
TIdHTTP::TIdHTTP() : impl_(std::make_unique<Impl>()) {
    WSADATA data;
    impl_->startup = WSAStartup(MAKEWORD(2, 2), &data);
}

TIdHTTP::~TIdHTTP() {
    impl_->Close();
    // Cleanup runs only after a successful start, which keeps Winsock's start and cleanup calls
    // paired.
    if (impl_->startup == 0) WSACleanup();
}

bool TIdHTTP::Connected() const { return impl_->socket != INVALID_SOCKET; }

// Closes without sending the status events that Disconnect sends.
void TIdHTTP::Drop() { impl_->Close(); }

void TIdHTTP::Disconnect() {
    if (impl_->socket == INVALID_SOCKET) return;
    DoStatus(TIdStatus::hsDisconnecting, HttpStatusText(TIdStatus::hsDisconnecting, impl_->peer));
    impl_->Close();
    DoStatus(TIdStatus::hsDisconnected, HttpStatusText(TIdStatus::hsDisconnected));
}

std::string TIdHTTP::Get(const std::string& url) {
    http_wire::Url target = http_wire::ParseUrl(url);
    std::string head = http_wire::RequestHead(target, Request.Accept, Request.UserAgent);
    Host = target.host;
    Port = target.port;
    // Any earlier connection is closed first, so each Get uses a fresh connection.
    Disconnect();
    if (impl_->startup != 0) Fail("Winsock could not be started", impl_->startup);

    // The address: a dotted one as it stands, a name through the lookup.
    in_addr address;
    // A dotted IPv4 host skips the name lookup and its resolving status.
    if (http_wire::IsNumericAddress(Host)) {
        address.s_addr = inet_addr(Host.c_str());
    } else {
        DoStatus(TIdStatus::hsResolving, HttpStatusText(TIdStatus::hsResolving, Host));
        hostent* entry = gethostbyname(Host.c_str());
        if (entry == nullptr) Fail("Could not resolve host name " + Host, WSAGetLastError());
        // Only the first IPv4 address of the lookup is tried.
        if (entry->h_addrtype != AF_INET || entry->h_addr_list[0] == nullptr)
            Fail("Could not resolve host name " + Host, WSANO_DATA);
        memcpy(&address, entry->h_addr_list[0], sizeof address);
    }
    std::string ip = inet_ntoa(address);

    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) Fail("Could not make a socket", WSAGetLastError());
    // Stored at once, so Disconnect or the destructor closes the socket even when a later step
    // throws.
    impl_->socket = s;
    DoStatus(TIdStatus::hsConnecting, HttpStatusText(TIdStatus::hsConnecting, ip));

    // Connect without blocking, so the wait has a limit.
    u_long nonBlocking = 1;
    // The socket stays non-blocking for the exchange as well, which is why SocketLink turns
    // WSAEWOULDBLOCK into a retry.
    if (ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) Fail("Could not set up the socket", WSAGetLastError());
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(Port));
    peer.sin_addr = address;
    std::string where = ip + " port " + std::to_string(Port);
    if (connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR) {
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) Fail("Could not connect to " + where, error);
        if (!Wait(s, true, ConnectTimeout))
            throw EOSError("Could not connect to " + where + " within " + http_wire::Seconds(ConnectTimeout) + ".",
                           WSAETIMEDOUT);
        // select cannot tell a finished connect from a failed one; SO_ERROR gives the outcome,
        // where 0 means connected.
        int soError = 0;
        int length = sizeof soError;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length) == SOCKET_ERROR)
            soError = WSAGetLastError();
        if (soError != 0) Fail("Could not connect to " + where, soError);
    }
    // peer is set only after the connect succeeds, so Disconnect names an address that was
    // actually reached.
    impl_->peer = ip;
    DoStatus(TIdStatus::hsConnected, HttpStatusText(TIdStatus::hsConnected));

    SocketLink link(s, where);
    http_wire::ExchangeEvents events;
    events.work = [this](TWorkMode mode, int count) { DoWork(mode, count); };
    events.chunkStarted = [this] { DoStatus(TIdStatus::hsStatusText, HttpChunkStarted); };
    // A non-positive RecvBufferSize is passed as 0, which Exchange replaces with 256. ReadTimeout
    // bounds the whole exchange, not each read.
    return http_wire::Exchange(link, head, static_cast<std::size_t>(RecvBufferSize > 0 ? RecvBufferSize : 0),
                               ReadTimeout, where, events);
}
