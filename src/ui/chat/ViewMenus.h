#pragma once
// The main chat view's mouse: a link under the pointer shows "Visit this URL" and opens on a left
// click; the name of a buddy or "tells you" notice starts a private message on a click, any room
// user's name on a double click; a right click opens the link menu, the user menu on a name, or
// the edit menu (pause, copy, save transcript, clear, play sound, screen font).

#include <QObject>
#include <QPoint>
#include <optional>

class QAction;
class QMenu;
class QTextBrowser;
class ChatView;
class VovuClient;

class ViewMenus : public QObject {
    Q_OBJECT
public:
    ViewMenus(VovuClient& client, ChatView& view, QTextBrowser* browser, QObject* parent = nullptr);

    // The line under a point of the browser's viewport and the character's offset in it.
    struct Hit {
        QByteArray line;
        qsizetype offset = 0;
    };
    std::optional<Hit> HitAt(const QPoint& viewportPoint) const;

    // What a left click, a double click and a right click at a viewport point do; true when they
    // acted. The right click returns the menu it opened.
    bool LeftClick(const QPoint& viewportPoint);
    bool DoubleClick(const QPoint& viewportPoint);
    QMenu* RightClick(const QPoint& viewportPoint);
    // The tooltip a point gives, or empty.
    QString TooltipAt(const QPoint& viewportPoint) const;

    QMenu* EditMenu() const { return edit_; }
    QAction* PauseAction() const { return pause_; }

signals:
    void PrivateMessageWanted(const QByteArray& name);
    void StatusText(const QString& text);
    void PausedChanged(bool paused);
    void SaveTranscriptWanted();
    void ScreenFontWanted();
    void SoundListWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QByteArray LinkAt(const Hit& hit) const;

    VovuClient& client_;
    ChatView& view_;
    QTextBrowser* browser_;
    QMenu* edit_ = nullptr;
    QAction* pause_ = nullptr;
    QPoint pressedAt_;
};
