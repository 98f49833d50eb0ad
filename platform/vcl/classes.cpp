/*
 * Keeps each component listed in its owner's components from construction until destruction. So an
 * owner's destructor frees what it owns, and each freed component removes itself from its owner's
 * list.
 */
#include "vcl/classes.h"

#include <algorithm>

#include "base/ascii.h"

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Owned components go first, so each one's destructor still finds this object's list to unlink
    // from. The owner link is removed only afterwards.
    DestroyComponents();
    if (owner_) {
        auto& v = owner_->components_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) delete components_.back();   // unlinks itself
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : components_)
        if (SameText(c->Name, name)) return c;
    return nullptr;
}

bool SameText(const std::string& a, const std::string& b) { return ascii::SameText(a, b); }
