#pragma once
// "Yahoo! Profile": the fields of one user's profile page as plain text, the email and the links
// as buttons that open their address (http, https and mailto only), and the picture fetched
// into a label on request. Nothing of the page is ever shown as HTML.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class VovuClient;
struct ProfilePage;
struct ProfileLink;

class ProfileWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProfileWindow(VovuClient& client, QWidget* parent = nullptr);

    QLabel* Heading() const { return heading_; }
    QLabel* Field(const char* caption) const;
    QPushButton* Link(const char* caption) const;
    QLabel* Picture() const { return picture_; }
    QPushButton* DownloadButton() const { return download_; }

private:
    void Clear(const QByteArray& name);
    void Show(const ProfilePage& page);
    void SetLink(QPushButton* button, const ProfileLink& link);

    VovuClient& client_;
    QLabel* heading_ = nullptr;
    QList<std::pair<const char*, QLabel*>> fields_;
    QList<std::pair<const char*, QPushButton*>> links_;
    QPlainTextEdit* hobbies_ = nullptr;
    QPlainTextEdit* news_ = nullptr;
    QPlainTextEdit* quote_ = nullptr;
    QLabel* picture_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* download_ = nullptr;
};
