#pragma once
// The Help menu of the chat window: the About box with the version, the user guide (the README's
// user section, F1), the chat logs folder, and the update check (offered only when an address for
// it is set; it only tells, never downloads).

#include <QObject>
#include <QString>

class QMenu;
class QWidget;
class UpdateCheck;
class SessionContext;

class HelpMenu : public QObject {
    Q_OBJECT
public:
    HelpMenu(SessionContext& context, QMenu* menu, QWidget* window);

    void ShowAbout();
    void ShowUserGuide();
    // The user guide in its own window, scrolled to the heading named section when there is one
    // (F1 in the other windows opens their part of it).
    static void OpenUserGuide(QWidget* parent, const QString& section = {});
    void OpenLogsFolder();
    void CheckForUpdates();
    // The README's part for users, in Markdown; empty when the README is not found.
    static QString UserGuideText();

private:
    SessionContext& context_;
    QWidget* window_;
    UpdateCheck* update_ = nullptr;
};
