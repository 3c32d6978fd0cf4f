#pragma once
// A Prompter that records what the core asked and answers questions with a preset reply.

#include "session/Prompter.h"

#include <QStringList>

class RecordingPrompter : public Prompter {
public:
    void Inform(const QString& title, const QString& text, bool warning) override
    {
        informed.append(title + u'|' + text);
        (void)warning;
    }
    void Ask(const QString& title, const QString& text, std::function<void(bool)> answer) override
    {
        asked.append(title + u'|' + text);
        answer(reply);
    }
    void Beep() override { ++beeps; }

    QStringList informed;
    QStringList asked;
    bool reply = true;
    int beeps = 0;
};
