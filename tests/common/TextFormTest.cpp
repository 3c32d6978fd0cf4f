// The one decoder where bytes meet widgets: which texts read as UTF-8 and which through the
// Windows-1252 table, as a table of byte vectors written in hex.
#include "common/TextForm.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One row of the table: a label for failure output, the raw bytes, the form FormOf must choose and
// the text ToShown must produce.
struct Case {
    const char* what;
    QByteArray bytes;
    TextForm form;
    QString shown;
};

// gtest calls a PrintTo found beside the type to name a failing parameter, so a failure shows the
// label and the bytes in hex rather than raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what << ": " << c.bytes.toHex(' ').toStdString();
}

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

class TextFormTable : public testing::TestWithParam<Case> { };

TEST_P(TextFormTable, ReadsAsExpected)
{
    const Case& c = GetParam();
    EXPECT_EQ(TextForms::FormOf(c.bytes), c.form);
    EXPECT_EQ(TextForms::ToShown(c.bytes), c.shown);
    // As UTF-8 bytes (for the logs), in its own reading and in the other one a whole line may
    // impose on it.
    EXPECT_EQ(TextForms::ToUtf8(c.bytes, c.form), c.shown.toUtf8());
    // For both forms, ToUtf8 must equal decoding followed by re-encoding, so the direct byte path
    // cannot drift from Decode.
    for (const TextForm form : {TextForm::Utf8, TextForm::Windows1252})
        EXPECT_EQ(TextForms::ToUtf8(c.bytes, form), TextForms::Decode(c.bytes, form).toUtf8());
}

// A text reads as UTF-8 only when every sequence in it is well formed. One stray 8-bit byte, an
// overlong form, a surrogate, a value past the last code point or a cut-off sequence sends the
// whole text to Windows-1252, and pure ASCII and empty input report Windows-1252 as well.
INSTANTIATE_TEST_SUITE_P(Decoder, TextFormTable,
    testing::Values(
        // Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 caf\u00e9
        Case{"valid UTF-8", Hex("4772c3bcc39f6520e697a5e69cace8aa9e20f09f988020636166c3a9"), TextForm::Utf8,
            QStringLiteral(u"Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \U0001F600 caf\u00e9")},
        Case{"Arabic", Hex("d985d8b1d8add8a8d8a7"), TextForm::Utf8, QStringLiteral(u"\u0645\u0631\u062d\u0628\u0627")},
        Case{"largest code point", Hex("f48fbfbf"), TextForm::Utf8, QString::fromUcs4(U"\U0010FFFF")},
        Case{"8-bit letters", Hex("636166e9"), TextForm::Windows1252, QStringLiteral(u"caf\u00e9")},
        Case{"mixed: UTF-8 and an 8-bit byte", Hex("c3a920e9"), TextForm::Windows1252,
            QStringLiteral(u"\u00c3\u00a9 \u00e9")},
        Case{"overlong slash", Hex("c0af"), TextForm::Windows1252, QStringLiteral(u"\u00c0\u00af")},
        Case{"overlong three bytes", Hex("e080af"), TextForm::Windows1252, QStringLiteral(u"\u00e0\u20ac\u00af")},
        Case{"surrogate", Hex("eda080"), TextForm::Windows1252, QStringLiteral(u"\u00ed\u00a0\u20ac")},
        Case{"above U+10FFFF", Hex("f4908080"), TextForm::Windows1252, QStringLiteral(u"\u00f4\u0090\u20ac\u20ac")},
        Case{"Windows-1252 0x80-0x9F", Hex("80828c939e9f"), TextForm::Windows1252,
            QStringLiteral(u"\u20ac\u201a\u0152\u201c\u017e\u0178")},
        Case{"unused codes stay C1 controls", Hex("818d8f909d"), TextForm::Windows1252,
            QStringLiteral(u"\u0081\u008d\u008f\u0090\u009d")},
        Case{"pure ASCII", Hex("68656c6c6f203a29"), TextForm::Windows1252, QStringLiteral("hello :)")},
        Case{"empty", QByteArray(), TextForm::Windows1252, QString()},
        Case{"truncated at the end", Hex("61e697"), TextForm::Windows1252, QStringLiteral(u"a\u00e6\u2014")},
        Case{"lone continuation", Hex("61a9"), TextForm::Windows1252, QStringLiteral(u"a\u00a9")},
        Case{"lead byte then ASCII", Hex("c361"), TextForm::Windows1252, QStringLiteral(u"\u00c3a")}));

TEST(TextForm, SequenceLengths)
{
    // Sequences of one, two, three and four bytes start at indexes 0, 1, 3 and 6. Index 10 starts
    // the same pair as the overlong case in the table, and index 12 equals the size.
    const QByteArray text = Hex("61c3a9e697a5f09f9880c0af");
    EXPECT_EQ(TextForms::Utf8SequenceAt(text, 0), 1);
    EXPECT_EQ(TextForms::Utf8SequenceAt(text, 1), 2);
    EXPECT_EQ(TextForms::Utf8SequenceAt(text, 2), 0); // a continuation starts nothing
    EXPECT_EQ(TextForms::Utf8SequenceAt(text, 3), 3);
    EXPECT_EQ(TextForms::Utf8SequenceAt(text, 6), 4);
    // An overlong lead byte counts as starting no sequence, just like a continuation byte.
    EXPECT_EQ(TextForms::Utf8SequenceAt(text, 10), 0);
    EXPECT_EQ(TextForms::Utf8SequenceAt(text, 12), 0); // past the end
}

} // namespace
