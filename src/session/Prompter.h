#pragma once
// What the core asks of the desktop. The windows implement it; tests use a recording fake. Nothing
// here blocks: a question answers through its callback, later, so a packet handler that asks is
// never re-entered by the next packet while the box is open.

#include <QString>
#include <QUrl>
#include <functional>

class Prompter {
public:
    virtual ~Prompter() = default;
    // An information box (or a warning with warning = true).
    virtual void Inform(const QString& title, const QString& text, bool warning = false) = 0;
    virtual void Ask(const QString& title, const QString& text, std::function<void(bool yes)> answer) = 0;
    // A line of text asked of the user; the answer comes later, never when cancelled.
    virtual void AskText(const QString& title, const QString& prompt, const QString& initial,
        std::function<void(const QString& text)> answer) = 0;
    virtual void Beep() = 0;
    // Opens an address with the desktop's default handler (http, https and mailto only).
    virtual void OpenUrl(const QUrl& url) = 0;
    // Shows a folder of the profile (the chat logs) in the desktop's file manager.
    virtual void OpenFolder(const QString& path) { }
};

// For runs without a desktop (benchmarks, fuzzing): tells nobody, answers no.
class NullPrompter : public Prompter {
public:
    void Inform(const QString&, const QString&, bool) override { }
    void Ask(const QString&, const QString&, std::function<void(bool)> answer) override { answer(false); }
    void AskText(const QString&, const QString&, const QString&, std::function<void(const QString&)>) override { }
    void Beep() override { }
    void OpenUrl(const QUrl&) override { }
};
