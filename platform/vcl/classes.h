#pragma once
// Objects, components and event types of the form layer.
#include <functional>
#include <string>
#include <vector>

#include "base/exception.h"

class TObject {
public:
    virtual ~TObject() = default;
    // The class name the log hook gets ("TBitBtn", "TfrmMain").
    virtual std::string ClassName() const = 0;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// A component owns the components created with it as owner and frees them, newest first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;
    int Tag = 0;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    // Owned component by name, without regard to case; null when there is none.
    TComponent* FindComponent(const std::string& name) const;

protected:
    // Frees the owned components, newest first.
    void DestroyComponents();

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// Compares names as the form layer does: without regard to ASCII case.
bool SameText(const std::string& a, const std::string& b);
