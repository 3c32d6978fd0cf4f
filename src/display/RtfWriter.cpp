/*
 * Converts a QTextDocument to RTF. Writer walks every block and its fragments and writes each
 * fragment as its own group: formatting words, then text or a PNG picture. Fonts and colours get
 * numbers as they are first met, so both tables are filled during the walk and written into the
 * head only once the body is complete.
 */
#include "display/RtfWriter.h"

#include "common/Text1252.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

class Writer {
public:
    // Font 0 is the default family, used by fragments that name none; colour 0 is never written
    // and stands for the empty first colortbl entry that \cf0 refers to.
    explicit Writer(const QTextDocument& document) : document_(document)
    {
        fonts_.append(document.defaultFont().family());
        colors_.append(QColor()); // \cf0: the reader's own text colour
    }

    QByteArray Run()
    {
        QByteArray body;
        for (QTextBlock b = document_.begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it)
                Fragment(it.fragment(), body);
            // \par goes between blocks, never after the last one.
            if (b.next().isValid())
                body += "\\par\r\n";
        }
        QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\r\n{\\fonttbl";
        for (qsizetype i = 0; i < fonts_.size(); ++i)
            head += "{\\f" + QByteArray::number(i) + "\\fnil " + Escape(fonts_[i]) + ";}";
        head += "}\r\n{\\colortbl;";
        for (qsizetype i = 1; i < colors_.size(); ++i)
            head += "\\red" + QByteArray::number(colors_[i].red()) + "\\green" +
                QByteArray::number(colors_[i].green()) + "\\blue" + QByteArray::number(colors_[i].blue()) + ';';
        head += "}\r\n";
        return head + body + "\r\n}\r\n";
    }

private:
    void Fragment(const QTextFragment& fragment, QByteArray& out)
    {
        const QTextCharFormat f = fragment.charFormat();
        // \plain resets formatting inside each group, so nothing carries over from the previous
        // fragment.
        out += "{\\plain";
        const QStringList families = f.fontFamilies().toStringList();
        out += "\\f" + QByteArray::number(FontIndex(families.isEmpty() ? QString() : families.first()));
        // RTF sizes are in half points, so 10.5 pt gives \fs21; an unset or zero size writes no
        // \fs.
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
            out += "\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2));
        if (f.fontWeight() >= QFont::Bold)
            out += "\\b";
        if (f.fontItalic())
            out += "\\i";
        if (f.fontUnderline())
            out += "\\ul";
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        // Without a foreground set, no \cf is written and the reader's text colour applies.
        if (f.hasProperty(QTextFormat::ForegroundBrush))
            out += "\\cf" + QByteArray::number(ColorIndex(f.foreground().color()));
        // The blank ends the last control word so the text after it is not read as part of it.
        out += ' ';
        if (f.isImageFormat())
            Picture(f.toImageFormat(), out);
        else
            out += Escape(fragment.text());
        out += '}';
    }

    void Picture(const QTextImageFormat& f, QByteArray& out)
    {
        const QImage image = document_.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        // An image the document cannot supply leaves the fragment's group empty.
        if (image.isNull())
            return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The goal size is the format's width and height when set, else the image's pixels, times
        // 15 twips; the hex is split into 128-character lines.
        const double w = f.width() > 0 ? f.width() : image.width();
        const double h = f.height() > 0 ? f.height() : image.height();
        out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
            QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(qRound(w * 15)) + "\\pichgoal" +
            QByteArray::number(qRound(h * 15)) + "\r\n";
        const QByteArray hex = png.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128)
            out += hex.mid(i, 128) + "\r\n";
        out += '}';
    }

    int FontIndex(const QString& family)
    {
        if (family.isEmpty())
            return 0;
        qsizetype i = fonts_.indexOf(family);
        if (i < 0) {
            fonts_.append(family);
            i = fonts_.size() - 1;
        }
        return int(i);
    }

    int ColorIndex(const QColor& color)
    {
        const QColor rgb = color.toRgb();
        // The search starts at 1, so entry 0 is never matched; colours with equal rgb() share one
        // index.
        for (qsizetype i = 1; i < colors_.size(); ++i)
            if (colors_[i].rgb() == rgb.rgb())
                return int(i);
        colors_.append(rgb);
        return int(colors_.size() - 1);
    }

    static QByteArray Escape(const QString& text)
    {
        QByteArray out;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u == u'\\' || u == u'{' || u == u'}') {
                out += '\\';
                out += char(u);
            } else if (u == QChar::LineSeparator || u == u'\n') {
                out += "\\line ";
            } else if (u == QChar::ObjectReplacementCharacter) {
                continue;
            } else if (u >= 0x20 && u < 0x80) {
                out += char(u);
            } else if (u < 0x20) {
                continue;
            } else {
                const QByteArray b = Text1252::FromUnicode(QString(ch));
                if (b.size() == 1 && b[0] != '?')
                    out += "\\'" + QByteArray::number(static_cast<quint8>(b[0]), 16).rightJustified(2, '0');
                else
                    out += "\\u" + QByteArray::number(qint16(u)) + '?';
            }
        }
        return out;
    }

    const QTextDocument& document_;
    QStringList fonts_;
    QList<QColor> colors_;
};

} // namespace

// A new Writer for each call, so the tables always start from the default font and colour 0.
QByteArray DocumentToRtf(const QTextDocument& document)
{
    return Writer(document).Run();
}
