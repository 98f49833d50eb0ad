// The parts of the client component that both implementations share: the status texts and
// the event dispatch.
#include "http/http.h"

std::string HttpStatusText(TIdStatus status, const std::string& argument) {
    switch (status) {
    case TIdStatus::hsResolving: return "Resolving hostname " + argument + ".";
    case TIdStatus::hsConnecting: return "Connecting to " + argument + ".";
    case TIdStatus::hsConnected: return "Connected.";
    case TIdStatus::hsDisconnecting: return "Disconnecting from " + argument + ".";
    case TIdStatus::hsDisconnected: return "Not connected.";
    // hsStatusText has no template of its own, so it falls out of the switch and the argument is
    // the whole text, as in HttpStatusText(hsStatusText, HttpChunkStarted) giving "Chunk Started".
    case TIdStatus::hsStatusText: break;
    }
    return argument;
}

void TIdHTTP::DoStatus(TIdStatus status, const std::string& text) {
    if (!OnStatus) return;
    try {
        OnStatus(this, status, text);
    } catch (...) {
        // Drop closes the connection without events before the rethrow, so after a throwing
        // handler Connected() is false and a later Disconnect fires nothing.
        Drop();
        throw;
    }
}

void TIdHTTP::DoWork(TWorkMode mode, int count) {
    if (!OnWork) return;
    try {
        OnWork(this, mode, count);
    } catch (...) {
        Drop();
        throw;
    }
}
