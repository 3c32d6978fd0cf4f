#pragma once
// A preferences page whose list is written as it is edited, to a file of its own. The dialog takes
// what the list holds when it opens (Keep) and puts it back on Cancel; Restore defaults gives the
// list a first start has. The page calls Changed() whenever its list changed, so the dialog's
// Restore defaults follows.

#include <functional>

class ListPage {
public:
    virtual ~ListPage() = default;
    virtual void Keep() = 0;
    virtual void PutBack() = 0;
    virtual void RestoreDefaults() = 0;
    virtual bool AtDefaults() const = 0;

    void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

protected:
    void Changed() const
    {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};
