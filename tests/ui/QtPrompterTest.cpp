// The desktop's side of the program: an address it will not open is said in a box, not dropped.
#include "support/FakeServers.h"

#include "ui/common/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The text of the message box on the screen, once one shows.
QString ShownBox()
{
    QString text;
    fake::WaitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                text = box->text();
        }
        return !text.isEmpty();
    });
    return text;
}

} // namespace

TEST(QtPrompter, AnAddressThatIsNoWebPageIsRefusedOutLoud)
{
    QtPrompter prompter;
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)"}) {
        prompter.OpenUrl(QUrl(QString::fromLatin1(address)));
        const QString shown = ShownBox();
        EXPECT_TRUE(shown.contains(QStringLiteral("was not opened"))) << shown.toStdString();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top))
                box->close();
        }
        QApplication::processEvents();
    }
}
