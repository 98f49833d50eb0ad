/*
 * Turns an http URL into a GET request head and reads the reply through any Link, without touching
 * sockets itself. ParseUrl and RequestHead produce the bytes to send. Exchange sends them and
 * feeds received bytes to a ReplyReader, which collects the head up to a blank line, skips 1xx
 * interim replies, chooses the body framing from the status and headers, and passes chunked bodies
 * to ChunkDecoder. One overall time limit bounds every wait, and the body is capped at
 * HttpMaxReplyBody bytes. Bad URLs or replies throw Exception, timeouts throw EOSError, and
 * non-2xx statuses throw EHTTPProtocolError.
 */
#include "http/wire.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "base/ascii.h"
#include "base/exception.h"

namespace http_wire {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// ASCII-only helpers, so results never depend on the C locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Trims only spaces and tabs; an all-blank string gives an empty one.
std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A received line for an error message: cut short, control bytes shown as "?".
std::string Quote(const std::string& s) {
    // For example, a 100-byte line shows its first 80 bytes followed by ..."
    std::string q = s.substr(0, 80);
    for (char& c : q)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return "\"" + q + (s.size() > 80 ? "...\"" : "\"");
}

[[noreturn]] void BadUrl(const std::string& url, const char* why) {
    throw Exception("Invalid URL " + Quote(url) + ": " + why + ".");
}

[[noreturn]] void BadReply(const std::string& what) { throw Exception("Malformed HTTP reply: " + what + "."); }

// Decimal digits only, at most maxDigits of them.
bool ParseDecimal(const std::string& s, std::size_t maxDigits, std::uint64_t& value) {
    // Allows no sign and no blanks. The digit cap prevents overflow, since 18 digits stay below
    // 2^64. "12" with maxDigits 5 gives 12; "" and "1x" give false.
    if (s.empty() || s.size() > maxDigits) return false;
    value = 0;
    for (char c : s) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

}  // namespace

Url ParseUrl(const std::string& url) {
    const std::string scheme = "http://";
    if (url.size() < scheme.size() || !ascii::SameText(url.substr(0, scheme.size()), scheme))
        BadUrl(url, "only http URLs are supported");
    std::string rest = url.substr(scheme.size());
    std::size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    std::string target = end == std::string::npos ? std::string() : rest.substr(end);

    Url out;
    if (authority.find('@') != std::string::npos) BadUrl(url, "user names are not supported");
    std::size_t colon = authority.find(':');
    out.host = authority.substr(0, colon);
    if (out.host.empty()) BadUrl(url, "no host");
    for (char c : out.host)
        if (!IsAlnum(c) && c != '-' && c != '.' && c != '_') BadUrl(url, "bad character in the host");
    if (colon != std::string::npos) {
        std::uint64_t port = 0;
        // Accepts 1 to 5 digits in the range 1 to 65535; "0", "65536" and the empty port of "a.b:"
        // are rejected.
        if (!ParseDecimal(authority.substr(colon + 1), 5, port) || port == 0 || port > 65535)
            BadUrl(url, "bad port");
        out.port = static_cast<int>(port);
    }

    // The fragment is never sent to the server.
    target = target.substr(0, target.find('#'));
    if (target.empty() || target[0] == '?') target.insert(0, "/");
    for (char c : target) {
        auto b = static_cast<unsigned char>(c);
        // Keeps the request line a single line with exactly three space-separated fields.
        if (b <= 0x20 || b >= 0x7F) BadUrl(url, "blank, control character or non-ASCII byte in the path or query");
    }
    out.target = target;
    return out;
}

bool IsNumericAddress(const std::string& host) {
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        std::size_t dot = host.find('.', start);
        // Each of the first three parts must be followed by a dot, and the fourth must not be.
        if ((part < 3) == (dot == std::string::npos)) return false;
        std::string digits = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        std::uint64_t value = 0;
        if (!ParseDecimal(digits, 3, value) || value > 255 || (digits.size() > 1 && digits[0] == '0'))
            return false;
        start = dot + 1;
    }
    return true;
}

std::string RequestHead(const Url& url, const std::string& accept, const std::string& userAgent) {
    std::string head = "GET " + url.target + " HTTP/1.1\r\n";
    // The port is added only when it is not 80, e.g. "Host: a.b:8080".
    head += "Host: " + url.host + (url.port == 80 ? std::string() : ":" + std::to_string(url.port)) + "\r\n";
    auto header = [&head](const char* name, const std::string& value) {
        // An empty value leaves the header out. A CR or LF in a value would split it into extra
        // header lines, so control bytes throw.
        if (value.empty()) return;
        for (char c : value)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                throw Exception(std::string("Invalid ") + name + " header: control character in the value.");
        head += std::string(name) + ": " + value + "\r\n";
    };
    header("Accept", accept);
    header("User-Agent", userAgent);
    // Connection: close asks the server to end the connection after this reply, so a
    // close-delimited body ends with the zero-byte read.
    head += "Connection: close\r\n\r\n";
    return head;
}

bool ParseStatusLine(const std::string& line, StatusLine& out) {
    // HTTP/d.d SP ddd [SP reason]
    if (line.size() < 12 || line.compare(0, 5, "HTTP/") != 0 || !IsDigit(line[5]) || line[6] != '.' ||
        !IsDigit(line[7]) || line[8] != ' ' || !IsDigit(line[9]) || !IsDigit(line[10]) || !IsDigit(line[11]))
        return false;
    // For example, "HTTP/1.1 404 Not Found" gives 1, 1, 404 and "Not Found". "HTTP/1.1 200" is
    // also valid with an empty reason, but any text after the code must follow a space.
    if (line.size() > 12 && line[12] != ' ') return false;
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    out.text = line;
    out.major = line[5] - '0';
    out.minor = line[7] - '0';
    out.code = std::stoi(line.substr(9, 3));
    out.reason = line.size() > 13 ? line.substr(13) : std::string();
    return true;
}

// Keeps its state and any partial line in line_ across calls, so a size line may span reads. It
// returns how many bytes it used, and bytes after the final empty trailer line are not consumed.
std::size_t ChunkDecoder::Feed(const char* data, std::size_t size, std::string& out) {
    std::size_t i = 0;
    while (i < size && state_ != State::Done) {
        switch (state_) {
        case State::Size:
        case State::Trailer: {
            char c = data[i++];
            if (c != '\n') {
                if (line_.size() >= MaxChunkLine) BadReply("chunk line too long");
                line_ += c;
                break;
            }
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            if (state_ == State::Trailer) {
                // Trailer fields are read over; the empty line ends the body.
                if (line_.empty()) state_ = State::Done;
                else if (++trailers_ > MaxTrailerLines)
                    BadReply("more than " + std::to_string(MaxTrailerLines) + " trailer lines");
                line_.clear();
                break;
            }
            // chunk-size in hex, then optional blanks and ";extension"
            std::size_t digits = 0;
            std::uint64_t value = 0;
            for (; digits < line_.size() && std::isxdigit(static_cast<unsigned char>(line_[digits])); ++digits) {
                // Allows at most 15 hex digits, so the value stays below 2^60; leading zeros count
                // toward the limit.
                if (digits == 15) BadReply("chunk size too large");
                char h = Lower(line_[digits]);
                value = value * 16 + static_cast<unsigned>(IsDigit(h) ? h - '0' : h - 'a' + 10);
            }
            std::size_t after = line_.find_first_not_of(" \t", digits);
            // For example, "1a;ext" and "1a ;ext" give 26, while "1a x" or a line with no digits
            // throws.
            if (digits == 0 || (after != std::string::npos && line_[after] != ';'))
                BadReply("bad chunk size line " + Quote(line_));
            line_.clear();
            left_ = value;
            // A zero size marks the last chunk, and trailer lines follow it.
            state_ = value == 0 ? State::Trailer : State::Data;
            break;
        }
        case State::Data: {
            // Copies as much of the chunk as this buffer holds; the rest arrives with the next
            // Feed.
            auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size - i));
            out.append(data + i, n);
            i += n;
            left_ -= n;
            if (left_ == 0) state_ = State::DataEnd;
            break;
        }
        case State::DataEnd: {
            // CR LF (or a bare LF) after the chunk's data
            char c = data[i++];
            // line_ here only records that a CR has been seen. A second CR or any byte other than
            // LF means the data ran past its declared size.
            if (c == '\r' && line_.empty()) {
                line_ = "\r";
            } else if (c == '\n') {
                line_.clear();
                state_ = State::Size;
            } else {
                BadReply("chunk data longer than its size");
            }
            break;
        }
        case State::Done:
            break;
        }
    }
    return i;
}

void ReplyReader::Feed(const char* data, std::size_t size) {
    std::size_t i = 0;
    // Head bytes are taken one at a time until a blank line. The rest of the same buffer then goes
    // to the body, so a read that spans head and body is split correctly.
    while (!headDone_) {
        if (i == size) return;
        head_ += data[i++];
        std::size_t n = head_.size();
        // Matches LF LF or LF CR LF at the end, e.g. "...\r\n\r\n" ends on its last LF.
        bool end = n >= 2 && head_[n - 1] == '\n' &&
                   (head_[n - 2] == '\n' || (n >= 3 && head_[n - 2] == '\r' && head_[n - 3] == '\n'));
        if (end) {
            ParseHead(head_);
            // Cleared so that an interim head never prefixes the next head.
            head_.clear();
        } else if (n > MaxHeadSize) {
            BadReply("reply head longer than " + std::to_string(MaxHeadSize) + " bytes");
        }
    }
    if (done_) return;
    const char* rest = data + i;
    std::size_t count = size - i;
    switch (framing_) {
    case Framing::Length: {
        // Bytes beyond Content-Length in the same read are dropped.
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, count));
        left_ -= n;
        Append(rest, n);
        if (left_ == 0) done_ = true;
        break;
    }
    case Framing::Chunked: {
        std::string decoded;
        chunks_.Feed(rest, count, decoded);
        Append(decoded.data(), decoded.size());
        if (chunks_.Done()) done_ = true;
        break;
    }
    case Framing::Close:
        Append(rest, count);
        break;
    case Framing::None:
        break;
    }
}

void ReplyReader::Append(const char* data, std::size_t size) {
    // The body never exceeds maxBody_, so room cannot underflow. For example, with maxBody_ 10, 8
    // bytes held and 5 arriving, 2 are kept and the reader stops as truncated.
    std::size_t room = maxBody_ - body_.size();
    body_.append(data, std::min(room, size));
    if (size > room) done_ = truncated_ = true;
}

void ReplyReader::ParseHead(const std::string& head) {
    std::vector<std::string> lines;
    // The head always ends in LF, so every find succeeds and the last line is empty.
    for (std::size_t start = 0; start < head.size();) {
        std::size_t nl = head.find('\n', start);
        std::string line = head.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = nl + 1;
    }
    StatusLine status;
    if (!ParseStatusLine(lines[0], status)) BadReply("bad status line " + Quote(lines[0]));
    std::vector<std::pair<std::string, std::string>> headers;
    for (std::size_t k = 1; k < lines.size() && !lines[k].empty(); ++k) {
        const std::string& line = lines[k];
        std::size_t colon = line.find(':');
        // A header name must be non-empty and contain no blank before its colon; values are
        // trimmed.
        if (colon == 0 || colon == std::string::npos || line.find_first_of(" \t") < colon)
            BadReply("bad header line " + Quote(line));
        headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    // Returning with headDone_ still false makes Feed collect the next head.
    if (status.code >= 100 && status.code < 200) {   // interim reply: the final one follows
        if (++interim_ > MaxInterimReplies)
            BadReply("more than " + std::to_string(MaxInterimReplies) + " interim replies");
        return;
    }

    status_ = status;
    headers_ = std::move(headers);
    headDone_ = true;

    std::string encoding = Header("Transfer-Encoding");
    bool haveLength = false;
    std::uint64_t length = 0;
    for (const auto& [name, value] : headers_) {
        if (!ascii::SameText(name, "Content-Length")) continue;
        std::uint64_t v = 0;
        // Repeated Content-Length headers are accepted only if they are equal.
        if (!ParseDecimal(value, 18, v) || (haveLength && v != length))
            BadReply("bad Content-Length " + Quote(value));
        haveLength = true;
        length = v;
    }
    // The order of these checks sets precedence. 204 and 304 have no body, and Transfer-Encoding
    // overrides Content-Length. Only the last coding decides: "gzip, chunked" is chunked, while
    // "gzip" is read until close.
    if (status_.code == 204 || status_.code == 304) {
        framing_ = Framing::None;
    } else if (!encoding.empty()) {
        std::string last = Trim(encoding.substr(encoding.rfind(',') == std::string::npos ? 0 : encoding.rfind(',') + 1));
        framing_ = ascii::SameText(last, "chunked") ? Framing::Chunked : Framing::Close;
    } else if (haveLength) {
        framing_ = length == 0 ? Framing::None : Framing::Length;
        left_ = length;
    } else {
        framing_ = Framing::Close;
    }
    done_ = framing_ == Framing::None;
}

// Called when the peer closes the connection. This is normal for a close-delimited body and an
// error when the head, the length or the chunks are incomplete.
void ReplyReader::End() {
    if (done_) return;
    if (!headDone_)
        throw Exception(head_.empty() ? "The server closed the connection without a reply."
                                      : "The server closed the connection inside the reply head.");
    switch (framing_) {
    case Framing::Length:
        throw Exception("The server closed the connection " + std::to_string(left_) +
                        " bytes before the end of the reply body.");
    case Framing::Chunked:
        throw Exception("The server closed the connection inside the chunked reply body.");
    default:
        done_ = true;
    }
}

std::string ReplyReader::Header(const std::string& name) const {
    for (const auto& [n, value] : headers_)
        if (ascii::SameText(n, name)) return value;
    return {};
}

std::string Seconds(unsigned milliseconds) {
    std::string s = std::to_string(milliseconds / 1000);
    // Gives three-digit milliseconds: 1500 becomes "1.500 s", 50 becomes "0.050 s" and 2000
    // becomes "2 s".
    if (milliseconds % 1000) s += "." + std::to_string(milliseconds % 1000 + 1000).substr(1);
    return s + " s";
}

std::string Exchange(Link& link, const std::string& head, std::size_t bufferSize, std::uint32_t limit,
                     const std::string& peer, const ExchangeEvents& events) {
    // A single deadline counted from before the first send covers sending and receiving.
    const std::uint32_t start = link.Now();
    auto timedOut = [&] {
        throw EOSError("No complete reply from " + peer + " within " + Seconds(limit) + ".", TimedOutCode);
    };
    // Asked before every wait: a socket that is always ready never lets a wait run out.
    auto left = [&] {
        std::uint32_t used = link.Now() - start;   // wraps with the tick
        if (used >= limit) timedOut();
        // For example, with limit 5000 and 4200 used, the next wait gets at most 800.
        return limit - used;
    };

    for (std::size_t sent = 0; sent < head.size();) {
        if (!link.Wait(true, left())) timedOut();
        long n = link.Send(head.data() + sent, head.size() - sent);
        // A negative count means the link would block, so the loop waits again.
        if (n < 0) continue;
        sent += static_cast<std::size_t>(n);
        if (events.work) events.work(TWorkMode::wmWrite, static_cast<int>(sent));
    }

    ReplyReader reply(HttpMaxReplyBody);
    std::vector<char> buffer(bufferSize > 0 ? bufferSize : 256);
    long long received = 0;
    bool headSeen = false;
    while (!reply.Done()) {
        if (!link.Wait(false, left())) timedOut();
        long n = link.Receive(buffer.data(), buffer.size());
        if (n < 0) continue;
        // A zero-byte read means the peer closed the connection.
        if (n == 0) {
            reply.End();
            break;
        }
        received += n;
        if (events.work) events.work(TWorkMode::wmRead, static_cast<int>(std::min<long long>(received, INT_MAX)));
        reply.Feed(buffer.data(), static_cast<std::size_t>(n));
        // The status is checked once, as soon as the head is complete, so a non-2xx reply throws
        // before its body is read.
        if (!headSeen && reply.HeadDone()) {
            headSeen = true;
            int code = reply.Status().code;
            if (code < 200 || code > 299) throw EHTTPProtocolError(reply.Status().text, code);
            if (reply.BodyFraming() == Framing::Chunked && events.chunkStarted) events.chunkStarted();
        }
    }
    // Returns what was collected, at most HttpMaxReplyBody bytes.
    return reply.Body();
}

}  // namespace http_wire
