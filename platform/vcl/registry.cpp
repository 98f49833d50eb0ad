/*
 * Keeps at most one open registry key under RootKey, reached through the os registry calls. Every
 * open first closes the current key, and the destructor closes the last one, so a scope that opens
 * keys leaves none open. Reads ask the platform for the type and size first and only then for the
 * data.
 */
#include "vcl/registry.h"

#include <vector>

TRegistry::TRegistry(uint32_t access) : access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

namespace {
// Drops one leading backslash, so "\\Soft\\K" becomes "Soft\\K"; an empty key stays empty.
std::string Relative(const std::string& key) {
    return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}
}  // namespace

// The current key is closed before the new one is tried, so after a failed open the old key is
// closed as well.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    return os::RegOpenKey(RootKey, Relative(key), access_, canCreate, &key_) == os::kErrorSuccess;
}

// Ignores the access given at construction and never creates the key.
bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    CloseKey();
    return os::RegOpenKey(RootKey, Relative(key), os::kKeyRead, false, &key_) == os::kErrorSuccess;
}

// Zeroing key_ makes a second CloseKey, and the destructor's call after an explicit close, do
// nothing.
void TRegistry::CloseKey() {
    if (key_) os::RegCloseKey(key_);
    key_ = 0;
}

// A query with no buffer asks only for type and size; with no key open the answer is false without
// a platform call.
bool TRegistry::ValueExists(const std::string& name) {
    uint32_t type = 0, size = 0;
    return key_ && os::RegQueryValue(key_, name, &type, nullptr, &size) == os::kErrorSuccess;
}

// Two queries are needed: the first one learns the type and byte size, and the second one fills a
// zero-filled buffer one byte larger. The extra byte ends a value stored without a zero ("xyz" of
// size 3 reads "xyz"). Construction from the buffer stops at the first zero, so "ab\0cd\0" reads
// "ab".
std::string TRegistry::ReadString(const std::string& name) {
    uint32_t type = 0, size = 0;
    if (!key_ || os::RegQueryValue(key_, name, &type, nullptr, &size) != os::kErrorSuccess) return "";
    if (type != os::kRegSz && type != os::kRegExpandSz)
        throw ERegistryException("Invalid data type for '" + name + "'");
    std::vector<char> buf(size + 1, '\0');
    if (os::RegQueryValue(key_, name, &type, buf.data(), &size) != os::kErrorSuccess) return "";
    return std::string(buf.data());   // up to the first zero
}

// The size includes the terminating zero: "x" is stored as 2 bytes. With no key open it throws
// without a platform call.
void TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!key_ || os::RegSetValue(key_, name, os::kRegSz, value.c_str(), uint32_t(value.size() + 1)) != os::kErrorSuccess)
        throw ERegistryException("Failed to set data for '" + name + "'");
}
