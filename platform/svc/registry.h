#pragma once
// A registry accessor for the service module: one root, one open key, string values.
#include <cstdint>
#include <string>

#include "base/exception.h"
#include "svc/svcapi.h"

constexpr uint32_t RegAllAccess = 0xF003F;   // KEY_ALL_ACCESS

class TSvcRegistry {
public:
    explicit TSvcRegistry(uint32_t access = RegAllAccess) : access_(access) {}
    ~TSvcRegistry() { CloseKey(); }
    TSvcRegistry(const TSvcRegistry&) = delete;
    TSvcRegistry& operator=(const TSvcRegistry&) = delete;

    svcapi::RegRoot RootKey = svcapi::RegRoot::CurrentUser;

    // Opens an existing key below RootKey (never creates it); false when it cannot be opened.
    bool OpenKey(const std::string& key);
    // Writes a REG_SZ value into the open key; ERegistryException
    // "Failed to set data for '<name>'" when that fails.
    void WriteString(const std::string& name, const std::string& value);
    void CloseKey();

private:
    uint32_t access_;
    svcapi::Handle key_ = nullptr;
};
