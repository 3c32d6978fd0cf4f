/*
 * Declares the Qt side of Prompter, whose boxes take as parent the window given to
 * SetParentWindow.
 */
#pragma once
// Message boxes and questions for the core, shown without a nested event loop.

#include "session/Prompter.h"

#include <QPointer>
#include <QWidget>

class QtPrompter : public Prompter {
public:
    // Until this is called, or once that window is destroyed, boxes open with no parent.
    void SetParentWindow(QWidget* parent) { parent_ = parent; }

    void Inform(const QString& title, const QString& text, bool warning) override;
    void Ask(const QString& title, const QString& text, std::function<void(bool yes)> answer) override;
    void AskText(const QString& title, const QString& prompt, const QString& initial,
        std::function<void(const QString& text)> answer) override;
    void Beep() override;
    void OpenUrl(const QUrl& url) override;
    void OpenFolder(const QString& path) override;

private:
    QPointer<QWidget> parent_;
};
