#pragma once
// The one exception hierarchy of the system's code. Platform failures arrive as an
// Exception (or a subclass) carrying the platform's own message text.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A registry value could not be read or written (both registry helpers raise it).
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// A Win32 call failed; the text is the system's message for the error code.
class EOSError : public Exception {
public:
    EOSError(const std::string& message, unsigned long code) : Exception(message), code_(code) {}
    unsigned long ErrorCode() const { return code_; }
private:
    unsigned long code_;
};
