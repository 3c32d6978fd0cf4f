#pragma once
// The one editor of canned text: a name and one or two texts, with the formatting buttons and
// colour menu of the macro editor when asked. "Save" hands the fields to a check that returns the
// refusing message (the editor then stays open and shows it) or empty text (the editor closes).
// A macro's editor also previews the text as the chat view will show it.

#include <QDialog>
#include <functional>
#include <memory>

class ChatView;
class QLabel;
class QTextBrowser;
class QLineEdit;
class QPlainTextEdit;

struct CannedTextFields {
    QByteArray name;
    QByteArray first;
    QByteArray second; // the emotion's "other" text
};

class CannedTextEditor : public QDialog {
    Q_OBJECT
public:
    struct Layout {
        QString title;
        QString firstCaption;
        QString secondCaption;   // empty: one text only
        bool formatting = false; // bold, italic, underline and the colour menu
        // Shows the first text as the chat view will, in the editor's preview, as it is typed; none:
        // no preview.
        std::function<void(const QByteArray& text, ChatView& view)> preview;
    };
    using Check = std::function<QString(const CannedTextFields&)>;

    CannedTextEditor(
        const Layout& layout, const CannedTextFields& start, bool nameLocked, Check save, QWidget* parent = nullptr);
    ~CannedTextEditor() override;
    QLineEdit* NameBox() const { return name_; }
    QPlainTextEdit* FirstBox() const { return first_; }
    QPlainTextEdit* SecondBox() const { return second_; }
    QString Problem() const;
    // The preview pane; null without one.
    QTextBrowser* Preview() const { return preview_; }

    void accept() override;

private:
    void Wrap(const QString& open, const QString& close);

    QLineEdit* name_ = nullptr;
    QPlainTextEdit* first_ = nullptr;
    QPlainTextEdit* second_ = nullptr;
    QLabel* problem_ = nullptr;
    Check save_;
    std::unique_ptr<ChatView> previewView_;
    QTextBrowser* preview_ = nullptr;
};
