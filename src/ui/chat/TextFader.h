#pragma once
// The "Text Fader": edits the colour blend the composer uses and the named blends.

#include "composer/BlendStore.h"

#include <QDialog>
#include <memory>

class ChatView;
class QComboBox;
class QListWidget;
class QSlider;
class QTextBrowser;
class QLabel;
class VovuClient;

class TextFader : public QDialog {
    Q_OBJECT
public:
    explicit TextFader(VovuClient& client, QWidget* parent = nullptr);
    ~TextFader() override;

    QComboBox* NameBox() const { return names_; }
    QListWidget* ColorList() const { return list_; }
    QSlider* Slider(int channel) const { return sliders_[channel]; }
    QTextBrowser* Preview() const { return preview_; }
    QList<ColorNumber> Colors() const;
    ColorNumber SelectedColor() const;

    // The buttons.
    void AddColor();
    void RemoveColor();
    void SaveAs();
    void DeleteBlend();
    // The name "<default>" for the working blend after an edit.
    void SwitchToDefault();

protected:
    void done(int result) override;

private:
    void LoadBlend(const QByteArray& name);
    void UpdatePreview();
    void UpdateSwatch();

    VovuClient& client_;
    BlendStore store_;
    QComboBox* names_ = nullptr;
    QListWidget* list_ = nullptr;
    QSlider* sliders_[3] = {};
    QLabel* swatch_ = nullptr;
    QTextBrowser* preview_ = nullptr;
    std::unique_ptr<ChatView> previewView_;
};
