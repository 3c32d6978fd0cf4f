#pragma once
// A private-message window: one conversation's transcript, "To:" and "From:", an input box, the
// smiley picker and Send / Close / Ignore / Profile. Closing it ends the conversation. A message
// arriving never takes the keyboard: the window comes back from a minimise without activating.

#include <QWidget>
#include <functional>

class FindBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class PmConversation;
class ViewMenus;
class VovuClient;
class SmileyPicker;

class PmWindow : public QWidget {
    Q_OBJECT
public:
    using ProfileOpener = std::function<void(const QByteArray& name)>;
    // withSmileys: the chat window shows its smiley picker, so this one does too.
    PmWindow(VovuClient& client, PmConversation& conversation, bool withSmileys, QWidget* parent = nullptr);
    ~PmWindow() override;

    PmConversation& Conversation() { return conversation_; }
    QTextBrowser* Transcript() const { return transcript_; }
    QLineEdit* Input() const { return input_; }
    QComboBox* To() const { return to_; }
    QPushButton* SendButton() const { return send_; }
    QPushButton* IgnoreButton() const { return ignore_; }
    QPushButton* ProfileButton() const { return profile_; }
    QCheckBox* SendColors() const { return sendColors_; }
    SmileyPicker* Smileys() const { return smileys_; }
    ViewMenus* Menus() const { return menus_; }
    // The find bar under the transcript (Ctrl+F).
    FindBar* Find() const { return find_; }

    // The profile window, once there is one; until then the button says why it is off.
    void SetProfileOpener(ProfileOpener open);
    // Sends what the input box holds, unless it is blank.
    void SendTyped();
    // Shows the window for a message that arrived: back from a minimise, the keyboard stays
    // where it was.
    void ShowQuietly();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Ignore();

    VovuClient& client_;
    PmConversation& conversation_;
    QComboBox* to_ = nullptr;
    QTextBrowser* transcript_ = nullptr;
    QLineEdit* input_ = nullptr;
    QCheckBox* sendColors_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* ignore_ = nullptr;
    QPushButton* profile_ = nullptr;
    SmileyPicker* smileys_ = nullptr;
    ViewMenus* menus_ = nullptr;
    FindBar* find_ = nullptr;
    ProfileOpener openProfile_;
};
