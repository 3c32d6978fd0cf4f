/*
 * Turns the chat lines a view shows into announcements for a screen reader. LineShown keeps
 * private messages in a list and room lines as a count plus the last line, then either flushes at
 * once or arms a single-shot timer, so that at most one announcement goes out per kGapMs. Flush
 * joins what is waiting, resets it, and hands the result to Announce. Announce sets the label text
 * and raises NameChanged and Alert events. Assistive technology receives them through a factory,
 * installed once per process, that reports the label as a notification named by its text.
 */
#include "ui/common/Announcer.h"

#include "display/MessageKind.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// The announcer is a notification to assistive technology, not a plain label.
class AccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit AccessibleAnnouncer(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) { }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* AnnouncerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Announcer") && object->isWidgetType())
        return new AccessibleAnnouncer(static_cast<QWidget*>(object));
    return nullptr;
}

QString Shortened(const QString& text)
{
    // Example: a 250-character line becomes its first 200 characters plus "...", 203 in all, while
    // a line of 200 or fewer passes unchanged.
    return text.size() <= Announcer::kLongest ? text : text.left(Announcer::kLongest) + QStringLiteral("...");
}

} // namespace

Announcer::Announcer(QWidget* parent) : QLabel(parent)
{
    // A function-local static runs the lambda only once, so the factory is installed a single time
    // however many announcers are made.
    static const bool installed = [] {
        QAccessible::installFactory(AnnouncerFactory);
        return true;
    }();
    (void)installed;
    setTextFormat(Qt::PlainText);
    setAccessibleDescription(tr("The latest lines, as a screen reader announces them"));
    flush_.setSingleShot(true);
    connect(&flush_, &QTimer::timeout, this, &Announcer::Flush);
}

void Announcer::LineShown(const QString& who, int msgType, const QString& text)
{
    const QString line = Shortened(text.simplified());
    if (msgType == MsgKind::PrivateMessage || msgType == MsgKind::PmInMainView) {
        privateMessages_.append(tr("%1 tells you: %2").arg(who, line));
    } else if (msgType == MsgKind::Talk || msgType == MsgKind::Emote) {
        ++roomLines_;
        // Only the last room line is kept, and earlier ones live on only in the count. An emote
        // reads "who line", talk reads "who: line".
        lastRoomLine_ = msgType == MsgKind::Emote ? who + u' ' + line : who + QStringLiteral(": ") + line;
    } else {
        return;
    }
    if (!since_.isValid() || since_.elapsed() >= kGapMs)
        Flush();
    else if (!flush_.isActive())
        flush_.start(int(kGapMs - since_.elapsed()));
}

void Announcer::Flush()
{
    QStringList parts = privateMessages_;
    // Example: one private message and three room lines read as "X tells you: ... . 3 new lines,
    // the last: ...".
    if (roomLines_ == 1)
        parts.append(lastRoomLine_);
    else if (roomLines_ > 1)
        parts.append(tr("%1 new lines, the last: %2").arg(roomLines_).arg(lastRoomLine_));
    privateMessages_.clear();
    roomLines_ = 0;
    if (!parts.isEmpty())
        Announce(parts.join(QStringLiteral(". ")));
}

void Announcer::Announce(const QString& text)
{
    // Restarting since_ here is the point from which LineShown measures the gap.
    since_.start();
    setText(text);
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
