#pragma once
// The avatar chooser of the "Smileys and avatars" page. It shows the panel of the kind picked in
// "My avatar": the text avatars as their symbols, the graphical avatars of "support/stdavs.dat"
// as a grid of previews, or a custom picture of the "avatars" folder with its preview and a file
// chooser. What is picked goes into the page's "Avatar" and "CustomAvatar" fields, which the
// dialog loads, checks and saves as any other field; the chooser only follows and fills them.

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

class AvatarChooser : public QWidget {
    Q_OBJECT
public:
    // kind holds the choices 0, 1, 2 and 9 as item data; number and custom are the fields of
    // "Avatar" and "CustomAvatar"; programDir is the profile's program folder.
    AvatarChooser(
        QComboBox* kind, QLineEdit* number, QLineEdit* custom, const QString& programDir, QWidget* parent = nullptr);

    QListWidget* TextAvatars() const { return text_; }
    QListWidget* PictureAvatars() const { return pictures_; }
    QPushButton* ChooseFileButton() const { return chooseFile_; }
    QLabel* CustomPreview() const { return customPreview_; }
    // The panel shown now.
    QWidget* Shown() const;
    // Why the last picture chosen was refused; empty when it was taken.
    QString Problem() const;

private:
    void ShowKind();
    void FollowNumber();
    void FollowCustom();
    void ChooseFile();
    void TakeFile(const QString& path);
    QString AvatarsFolder() const;

    QComboBox* kind_;
    QLineEdit* number_;
    QLineEdit* custom_;
    QString programDir_;
    QStackedWidget* panels_ = nullptr;
    QLabel* none_ = nullptr;
    QListWidget* text_ = nullptr;
    QListWidget* pictures_ = nullptr;
    QWidget* customPanel_ = nullptr;
    QLabel* customPreview_ = nullptr;
    QLabel* customName_ = nullptr;
    QPushButton* chooseFile_ = nullptr;
    QLabel* problem_ = nullptr;
};
