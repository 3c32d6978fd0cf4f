// Every control of every window can be found and used without sight or a mouse: it has a name and a
// description a screen reader says, and the Tab key reaches it without getting stuck.
#include "WindowTable.h"
#include "support/FakeDesktop.h"
#include "support/FakeServers.h"

#include "display/ChatView.h"
#include "display/DisplayPipeline.h"
#include "display/MessageKind.h"
#include "session/Connection.h"
#include "storage/SettingsCatalogue.h"
#include "ui/common/Announcer.h"
#include "ui/preferences/PreferencesDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// A logged-on client on a loopback room server, with its windows.
struct Session {
    Session()
    {
        w.Start();
        VovuSession& s = t.client.Context().Session();
        LogOnSession(s, ProtocolKind::Vcht, "me", "me");
        t.client.Context().Connection().ConnectVovu("127.0.0.1", server.Port());
        EXPECT_TRUE(server.WaitForBytes(1));
        LogOnSession(s, ProtocolKind::Vcht, "me", "me", "Lobby:3");
        w.Chat().show();
    }
    fake::FakeVovuServer server{"VCHT"};
    TestClient t;
    Windows w{t.client};
};

// What a user works with: what takes the keyboard's focus or a click. Scroll bars and headers are
// read as part of their view, and Qt's own parts (tab bars, toolbar handles) name themselves.
bool IsControl(const QWidget* c)
{
    if (qobject_cast<const QScrollBar*>(c) || qobject_cast<const QHeaderView*>(c) ||
        c->objectName().startsWith(QLatin1String("qt_")))
        return false;
    return qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLineEdit*>(c) ||
        qobject_cast<const QTextEdit*>(c) || qobject_cast<const QComboBox*>(c) ||
        qobject_cast<const QAbstractItemView*>(c) || qobject_cast<const QAbstractSpinBox*>(c) ||
        qobject_cast<const QAbstractSlider*>(c) || qobject_cast<const QTabBar*>(c);
}

// The controls shown in a window.
QList<QWidget*> Controls(QWidget* window)
{
    QList<QWidget*> controls;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        // A combo box's own line edit and list are read as the box.
        if (c->isVisible() && IsControl(c) && !qobject_cast<QComboBox*>(c->parentWidget()) &&
            !qobject_cast<QLineEdit*>(c->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(c->parentWidget()) &&
            c->window() == window->window())
            controls.append(c);
    }
    return controls;
}

QString Said(QWidget* c, QAccessible::Text what)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
    return a ? a->text(what).trimmed() : QString();
}

QString Who(const QString& window, QWidget* c)
{
    return window + u'/' + QString::fromLatin1(c->metaObject()->className()) + u' ' + c->objectName() + u' ' +
        Said(c, QAccessible::Name);
}

// Every window, each shown in turn, as (name, window).
void EachWindow(Session& s, const std::function<void(const QString&, QWidget*)>& look)
{
    PreferencesDialog& preferences = s.w.Preferences();
    for (const QString& title : preferences.PageTitles()) {
        preferences.show();
        preferences.ShowPage(title);
        look(QStringLiteral("preferences/") + title, &preferences);
    }
    preferences.hide();
    for (const WindowFactory& f : kWindows) {
        QWidget* window = f.make(s.w, s.t.client);
        if (!window || qobject_cast<QMenu*>(window))
            continue;
        window->show();
        look(QString::fromLatin1(f.name), window);
        if (window != &s.w.Chat())
            window->hide();
    }
}

TEST(Accessibility, EveryControlHasANameAndADescription)
{
    Session s;
    QStringList unnamed, undescribed;
    EachWindow(s, [&](const QString& name, QWidget* window) {
        for (QWidget* c : Controls(window)) {
            if (Said(c, QAccessible::Name).isEmpty())
                unnamed.append(Who(name, c));
            else if (Said(c, QAccessible::Description).isEmpty())
                undescribed.append(Who(name, c));
        }
    });
    unnamed.removeDuplicates();
    undescribed.removeDuplicates();
    EXPECT_THAT(unnamed, testing::IsEmpty()) << unnamed.join(u'\n').toStdString();
    EXPECT_THAT(undescribed, testing::IsEmpty()) << undescribed.join(u'\n').toStdString();
}

// What assistive technology reads of the announcer: a notification, and its text.
TEST(Accessibility, NewLinesAreAnnouncedAndABusyRoomDoesNotFloodTheReader)
{
    Session s;
    Announcer* announcer = s.w.Chat().Announcements();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(announcer);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Notification);
    DisplayPipeline& display = s.t.client.Display();

    // A quiet room: the line is read at once.
    display.DisplayText("bob", "hello there", MsgKind::Talk);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("bob: hello there"));

    // A flood of three hundred lines and a private message within the second: one announcement
    // once the second is over, the message first and then a count with the last line.
    for (int i = 1; i <= 300; ++i)
        display.DisplayText("ann", "line " + QByteArray::number(i), MsgKind::Talk);
    display.DisplayText("carol", "psst", MsgKind::PrivateMessage);
    QStringList said;
    const auto heard = [&] {
        const QString now = read->text(QAccessible::Name);
        if (said.isEmpty() || said.last() != now)
            said.append(now);
    };
    fake::WaitUntil([&] {
        heard();
        return said.size() > 1;
    });
    fake::WaitUntil(
        [&] {
            heard();
            return false;
        },
        Announcer::kGapMs + 200);
    EXPECT_EQ(said,
        (QStringList{QStringLiteral("bob: hello there"),
            QStringLiteral("carol tells you: psst. 300 new lines, the last: ann: line 300")}));
}

// Tab goes from control to control of each window and comes round again: every control the window
// shows is reached, and no control keeps the focus to itself.
TEST(Accessibility, TabReachesEveryControlAndNoneTrapsIt)
{
    Session s;
    QStringList trapped, unreached;
    EachWindow(s, [&](const QString& name, QWidget* window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
        for (QWidget* c : Controls(window)) {
            if (c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
                c->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        QList<QWidget*> visited;
        for (int i = 0; i < 200; ++i) {
            QWidget* at = QApplication::focusWidget();
            if (!at || at->window() != window->window())
                break;
            if (visited.contains(at) && at != visited.last())
                break; // round again
            if (!visited.isEmpty() && at == visited.last()) {
                trapped.append(Who(name, at));
                break;
            }
            visited.append(at);
            QTest::keyClick(at, Qt::Key_Tab);
        }
        for (QWidget* c : Controls(window)) {
            if (c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) && !visited.contains(c) &&
                !(c->focusProxy() && visited.contains(c->focusProxy())))
                unreached.append(Who(name, c));
        }
    });
    EXPECT_THAT(trapped, testing::IsEmpty()) << trapped.join(u'\n').toStdString();
    EXPECT_THAT(unreached, testing::IsEmpty()) << unreached.join(u'\n').toStdString();
}

// The two reading aids, turned on in the preferences as a user would: light text on black in every
// window, other people's colours giving way, and every text a quarter larger; turned off, the
// desktop's choice is back.
TEST(Accessibility, HighContrastAndLargerTextReachEveryWindowAndTheLines)
{
    Session s;
    const QFont desktopFont = QApplication::font();
    const QColor desktopBase = QApplication::palette().color(QPalette::Base);
    PreferencesDialog& preferences = s.w.Preferences();
    const auto choose = [&](bool on) {
        preferences.show();
        for (const SettingKey* key : {&Setting::HighContrast, &Setting::LargerText})
            qobject_cast<QCheckBox*>(preferences.Field(*key))->setChecked(on);
        preferences.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    // The size and colour of the last line's text as the view holds it.
    const auto lastText = [&] {
        QTextCursor c(&s.t.client.Display().MainView().Document());
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::PreviousCharacter);
        return std::pair{c.charFormat().fontPointSize(), c.charFormat().foreground().color()};
    };

    choose(true);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(s.w.Chat().View()->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(s.w.Chat().palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(s.w.Chat().menuBar()->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_NEAR(QFontInfo(QApplication::font()).pointSizeF(), QFontInfo(desktopFont).pointSizeF() * 1.25, 0.5);
    s.t.client.Display().DisplayText("bob", "\x1b[#FF0000mred words", MsgKind::Talk);
    const auto [size, colour] = lastText();
    EXPECT_DOUBLE_EQ(size, 11 * 1.25);
    // With VOVU_SCREENSHOT_DIR set, a picture of the chat window with both aids on.
    if (const QString dir = qEnvironmentVariable("VOVU_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(s.w.Chat().grab().save(dir + QStringLiteral("/reading-aids.png")));
    }
    EXPECT_NE(colour, QColor(0xFF, 0, 0)); // the reader's colour, not the sender's red

    choose(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), desktopBase);
    EXPECT_EQ(QFontInfo(QApplication::font()).pointSizeF(), QFontInfo(desktopFont).pointSizeF());
    s.t.client.Display().DisplayText("bob", "\x1b[#FF0000mred words", MsgKind::Talk);
    EXPECT_EQ(lastText(), (std::pair{11.0, QColor(0xFF, 0, 0)}));
}

} // namespace
