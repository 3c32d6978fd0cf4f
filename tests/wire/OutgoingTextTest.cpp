// A typed line on its way out: the 8-bit text as it always was, UTF-8 where the server takes it,
// and otherwise the characters that cannot go, named.
#include "wire/OutgoingText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    QString typed;
    bool takesUtf8;
    QByteArray hex; // the bytes, or empty when the line cannot go
    TextForm form;
    QString unsendable;
};

TEST(OutgoingText, EncodedPerServerKind)
{
    const QString mixed = QStringLiteral(u"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 caf\u00e9 \u65e5");
    const Case cases[] = {
        {QStringLiteral("hello"), false, "68656c6c6f", TextForm::Windows1252, {}},
        {QStringLiteral("hello"), true, "68656c6c6f", TextForm::Windows1252, {}},
        // Windows-1252 text is its 8-bit bytes whatever the server takes: the wire never changes.
        {QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), false, "636166e920fc2080", TextForm::Windows1252, {}},
        {QStringLiteral(u"caf\u00e9 \u00fc \u20ac"), true, "636166e920fc2080", TextForm::Windows1252, {}},
        {mixed, true, "4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a920e697a5", TextForm::Utf8, {}},
        // Each character once, an emoji whole.
        {mixed, false, "", TextForm::Windows1252, QStringLiteral(u"\u65e5 \u672c \u8a9e \U0001F600")},
        {QStringLiteral(u"a\u0645b"), false, "", TextForm::Windows1252, QStringLiteral(u"\u0645")},
    };
    for (const Case& c : cases) {
        const OutgoingText out = EncodeTyped(c.typed, c.takesUtf8);
        EXPECT_EQ(out.bytes.toHex(), c.hex) << c.typed.toStdString();
        EXPECT_EQ(out.form, c.form) << c.typed.toStdString();
        EXPECT_EQ(out.unsendable, c.unsendable) << c.typed.toStdString();
    }
}

TEST(OutgoingText, TheRefusalNamesTheCharacters)
{
    EXPECT_EQ(UnsendableMessage(EncodeTyped(QStringLiteral(u"\u65e5\u672c \U0001F600!"), false).unsendable),
        QStringLiteral(u"These characters cannot be sent to this server: \u65e5 \u672c \U0001F600"));
}

} // namespace
