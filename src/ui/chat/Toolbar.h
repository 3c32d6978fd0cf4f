#pragma once
// The chat window's format toolbar: font face and size boxes, bold, italic and underline, the
// sixteen colour boxes, the blend button and the letter effects. It edits the composer's format.

#include "composer/Composer.h"

#include <QToolBar>

class QAction;
class QComboBox;

class Toolbar : public QToolBar {
    Q_OBJECT
public:
    Toolbar(Composer& composer, QWidget* parent = nullptr);

    QComboBox* FontBox() const { return face_; }
    QComboBox* SizeBox() const { return size_; }
    QAction* Bold() const { return bold_; }
    QAction* Italic() const { return italic_; }
    QAction* Underline() const { return underline_; }
    QAction* Blend() const { return blend_; }
    QAction* ColorBox(int i) const { return colors_[i]; }
    // The font face and size boxes: hidden where the user chose so, or where the server shows no fonts.
    void ShowFontList(bool shown);

signals:
    // The input box follows the style and font buttons.
    void InputFormatChanged();
    void TextFaderWanted();

private:
    // A checkable button bound to one flag of the composer's format.
    QAction* Toggle(const QString& text, const QString& tip, bool ComposerFormat::*flag);

    Composer& composer_;
    QComboBox* face_ = nullptr;
    QComboBox* size_ = nullptr;
    QList<QAction*> fontList_; // the two boxes and the separator after them, as the bar holds them
    QAction* bold_ = nullptr;
    QAction* italic_ = nullptr;
    QAction* underline_ = nullptr;
    QAction* blend_ = nullptr;
    QList<QAction*> colors_;
};
