#pragma once
// The hand-offs a part uses: the client's implementation, installed once, or for a while a test's
// own. Until the client installs its own, the interface's do-nothing defaults answer.

template <class Handoffs> class HandoffSlot {
public:
    HandoffSlot() = default;
    HandoffSlot(const HandoffSlot&) = delete;
    HandoffSlot& operator=(const HandoffSlot&) = delete;

    Handoffs& operator*() const { return *current_; }
    Handoffs* operator->() const { return current_; }
    // The client's implementation, which Use(nullptr) puts back.
    void Install(Handoffs& handoffs)
    {
        if (current_ == installed_)
            current_ = &handoffs;
        installed_ = &handoffs;
    }
    void Use(Handoffs* handoffs) { current_ = handoffs ? handoffs : installed_; }

private:
    Handoffs none_;
    Handoffs* installed_ = &none_;
    Handoffs* current_ = &none_;
};
