#pragma once
// One private-message conversation: the correspondent's name as first seen and the transcript.
// A PM window shows one; the road of private messages keeps them, one per correspondent
// whatever the case of the name.

#include "display/ChatView.h"

#include <QByteArray>
#include <QObject>
#include <utility>

class PmConversation : public QObject {
    Q_OBJECT
public:
    // Lines wait for a frame of a window behind others until the conversation's window says it
    // is the one in front.
    explicit PmConversation(QByteArray name, QObject* parent = nullptr) : QObject(parent), name_(std::move(name))
    {
        transcript_.GatherFor(ChatView::kBehindMs);
    }

    const QByteArray& Name() const { return name_; }
    ChatView& Transcript() { return transcript_; }

signals:
    // A private message from the correspondent landed: a minimised window comes back, without
    // taking the keyboard.
    void MessageArrived();
    // The user asked for it (a menu, a double click): the window shows and comes to the front.
    void ShowWanted();

private:
    QByteArray name_;
    ChatView transcript_;
};
