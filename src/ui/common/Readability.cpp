#include "ui/common/Readability.h"

#include "display/DisplayPipeline.h"
#include "storage/MemIniFile.h"
#include "storage/SettingsCatalogue.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

namespace {

QPalette HighContrast()
{
    QPalette p;
    const QColor black(Qt::black), white(Qt::white), yellow(0xFF, 0xFF, 0x00), cyan(0x00, 0xFF, 0xFF);
    for (const QPalette::ColorRole role :
        {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::ToolTipBase})
        p.setColor(role, black);
    for (const QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::BrightText})
        p.setColor(role, white);
    p.setColor(QPalette::Highlight, yellow);
    p.setColor(QPalette::HighlightedText, black);
    p.setColor(QPalette::Link, cyan);
    p.setColor(QPalette::LinkVisited, cyan);
    p.setColor(QPalette::PlaceholderText, QColor(0xC0, 0xC0, 0xC0));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x9A, 0x9A, 0x9A));
    return p;
}

} // namespace

namespace Readability {

void Apply(const MemIniFile& settings)
{
    // The desktop's font as the program found it, before any enlarging.
    static const QFont desktop = QApplication::font();
    const bool contrast = settings.ReadBool(Setting::HighContrast);
    QApplication::setPalette(contrast ? HighContrast() : QPalette());
    // Frames are drawn a shade darker than the window, which on black is nothing: the fields and
    // panes get a white edge instead.
    qApp->setStyleSheet(contrast ? QStringLiteral("QAbstractScrollArea, QLineEdit, QComboBox, QAbstractSpinBox "
                                                  "{ border: 1px solid #FFFFFF; }")
                                 : QString());
    // Windows open now take it too (the application tells only the widgets inside them), and
    // hand it down to what they hold.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(window, &changed);
    }
    QFont font = desktop;
    if (settings.ReadBool(Setting::LargerText))
        font.setPointSizeF(QFontInfo(desktop).pointSizeF() * DisplayPipeline::kLargerText);
    QApplication::setFont(font);
}

} // namespace Readability
