/*
 * Keeps at most one key open: opening closes the previous key first, and a write with no open key
 * or a failed write raises ERegistryException.
 */
#include "svc/registry.h"

bool TSvcRegistry::OpenKey(const std::string& key) {
    CloseKey();
    key_ = svcapi::OpenKey(RootKey, key, access_);
    return key_ != nullptr;
}

void TSvcRegistry::WriteString(const std::string& name, const std::string& value) {
    if (!key_ || !svcapi::SetStringValue(key_, name, value))
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TSvcRegistry::CloseKey() {
    if (key_) svcapi::CloseKey(key_);
    key_ = nullptr;
}
