#pragma once
// "Save transcript": a save dialog whose filter picks the form (rich text, plain text, web page)
// of a chat view's transcript; the main view and each private-message window use it.

class ChatView;
class Prompter;
class QWidget;

void SaveTranscriptDialog(QWidget* parent, const ChatView& view, Prompter& prompter);
