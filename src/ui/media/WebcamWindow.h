#pragma once
// "Viewing: " + name: another user's webcam pictures one after another, a status line, and the
// buttons "Options" (a menu with "Save As...") and "Close". Closing the window closes both of its
// connections; the server's close of the cam closes the window.

#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class Prompter;
class WebcamViewer;

class WebcamWindow : public QWidget {
    Q_OBJECT
public:
    // Takes the viewer and opens it.
    WebcamWindow(std::unique_ptr<WebcamViewer> viewer, Prompter& ui, QWidget* parent = nullptr);
    ~WebcamWindow() override;

    WebcamViewer& Viewer() const { return *viewer_; }
    QLabel* PictureLabel() const { return picture_; }
    QLabel* StatusLabel() const { return status_; }
    QPushButton* OptionsButton() const { return options_; }

    void SaveAs();

private:
    std::unique_ptr<WebcamViewer> viewer_;
    Prompter& ui_;
    QLabel* picture_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* options_ = nullptr;
};
