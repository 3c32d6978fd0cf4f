#pragma once
// Colour blends, alternating colours and the letter games of outgoing text. The markup renderer
// draws fade and alt tags with the same blend and turn-taking.

#include "display/MarkupColors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <array>

class QRandomGenerator;

// The 128 colours of a blend, built once per colour list.
class BlendPalette {
public:
    BlendPalette() = default;
    explicit BlendPalette(const QList<ColorNumber>& colors);

    // Colour of visible character j (from 0) of n; the first gets the first colour exactly.
    ColorNumber At(qsizetype j, qsizetype n) const;
    // The same for a colour list written as "#RRGGBB,#RRGGBB,..."; rebuilds only when the list
    // differs from the last one.
    ColorNumber BlendColor(QByteArrayView list, qsizetype j, qsizetype n);

private:
    QByteArray list_;
    std::array<ColorNumber, 128> entries_{};
};

// "#RRGGBB,#RRGGBB" as colour numbers; blanks around the items are ignored.
QList<ColorNumber> ParseColorList(QByteArrayView list);

// One colour code per visible character; smiley codes and escape codes keep theirs.
QByteArray ApplyBlend(QByteArrayView markup, QByteArrayView colorList, const QList<QByteArray>& smileyCodes = {});
// The colour escapes (ESC "[" colour "m") taken in turn, one per visible character.
QByteArray ApplyAlternatingColors(
    const QList<QByteArray>& colorEscapes, QByteArrayView markup, const QList<QByteArray>& smileyCodes = {});

QByteArray AlternatingCaps(QByteArrayView text, bool randomStart, QRandomGenerator& random);
QByteArray ScrewedText(QByteArrayView text, QRandomGenerator& random);
QByteArray BackwardsText(QByteArrayView text, bool emote);
