#pragma once
// The registry helper: one open key under a root.
#include <cstdint>
#include <string>

#include "base/exception.h"
#include "os/sys.h"

class TRegistry {
public:
    // Access used by OpenKey (full access by default).
    explicit TRegistry(uint32_t access = os::kKeyAllAccess);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    os::RegKey RootKey = os::kHkeyCurrentUser;
    // Opens key (a leading backslash is dropped) with the access given at construction,
    // creating it when canCreate; false when it cannot be opened.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    bool ValueExists(const std::string& name);
    // A text or expandable text value up to its first zero, unexpanded; a missing value
    // reads as the empty text; a value of another type raises "Invalid data type for '%s'".
    std::string ReadString(const std::string& name);
    void WriteString(const std::string& name, const std::string& value);

private:
    uint32_t access_;
    os::RegKey key_ = 0;
};
