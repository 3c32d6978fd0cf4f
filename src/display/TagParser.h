#pragma once
// TagParser (once named CTagParser) splits an HTML-like tag into its name and "key=value"
// attributes, honouring single and double quotes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class TagParser {
public:
    // The tag name; every later token is appended to *attributes ("key=value", quotes removed).
    static QByteArray ParseTag(QByteArrayView tag, QList<QByteArray>& attributes);
    // The value of the first attribute named `name` (case ignored); nothing found gives false.
    static bool TagAttribute(QByteArrayView name, const QList<QByteArray>& attributes, QByteArray* value);
};
