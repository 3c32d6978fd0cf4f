/*
 * Gates a server's request to open a web address. A request that is too long, not http or https
 * with a host, from a refused server, or arriving while a question is open only prints a line.
 * Otherwise the prompter asks the user, and the answer opens the parsed address or remembers the
 * server as refused. asking_ is set before the question and cleared in the answer callback, so
 * requests in between are printed, not asked.
 */
#include "display/AddressConsent.h"

#include "common/Text1252.h"
#include "display/DisplayPipeline.h"
#include "session/Prompter.h"

#include <QUrl>

namespace {

// The address as the view shows it: control bytes would hide parts of it, so they show as "?".
QByteArray Shown(QByteArrayView address)
{
    // Works on a copy, so "a\nb" shows as "a?b" and the caller's bytes stay as they were.
    QByteArray shown = address.toByteArray();
    for (char& ch : shown) {
        if (static_cast<quint8>(ch) < 0x20 || ch == 0x7F)
            ch = '?';
    }
    return shown;
}

} // namespace

void AddressConsent::Line(const QByteArray& text)
{
    display_.PrintText("*** " + text, display_.Colors().windowText);
}

void AddressConsent::Offer(const QByteArray& server, QByteArrayView address)
{
    if (address.size() > kMaxAddress) {
        Line("The server asked to open an address of " + QByteArray::number(address.size()) +
            " bytes; not opened (too long for a web page).");
        return;
    }
    const QByteArray shown = Shown(address);
    const QUrl url(Text1252::ToUnicode(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        Line("The server sent an address that is not a web page; not opened: " + shown);
        return;
    }
    if (refused_.contains(server)) {
        Line("The server asked to open " + shown + "; not opened (never from this server).");
        return;
    }
    if (asking_) {
        Line("The server asked to open another address; not opened: " + shown);
        return;
    }
    asking_ = true;
    // The callback holds this, so the object must outlive an open question. The question shows the
    // cleaned text, while the captured url was parsed from the raw bytes.
    ui_.AskToOpenAddress(Text1252::ToUnicode(server), Text1252::ToUnicode(shown), [this, server, url](OpenAnswer a) {
        asking_ = false;
        if (a == OpenAnswer::Open)
            ui_.OpenUrl(url);
        else if (a == OpenAnswer::NeverFromServer && refused_.size() < kMaxRefused)
            refused_.insert(server);
    });
}
