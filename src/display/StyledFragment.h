#pragma once
// What the markup renderer gives back: styled runs of text and pictures, in order. Text stays in
// the bytes it came as until the chat view puts it into its document; the fragment says how they
// read (one form for the whole line they came from).

#include "common/TextForm.h"
#include "display/MarkupColors.h"

#include <QByteArray>
#include <QList>
#include <optional>

struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool superscript = false;
    std::optional<ColorNumber> color; // none: the view's own text colour
    QByteArray face;
    double size = 0;    // points; 0 leaves the view's size
    bool link = false;  // the run is part of a link (whose address is the link's text)
    bool emoji = false; // pictographs: drawn from the colour emoji font first (the view sets it)

    bool operator==(const RunStyle&) const = default;
};

struct FragmentPiece {
    QByteArray text;    // a run of text in `style`, or
    QByteArray picture; // picture text ("{\pict ...}") when not empty
    RunStyle style;

    bool operator==(const FragmentPiece&) const = default;
};

struct StyledFragment {
    QList<FragmentPiece> pieces;
    TextForm form = TextForm::Windows1252; // how the text of every piece reads

    // Adds text, joining it to the last run when the style is the same.
    void AppendText(QByteArrayView text, const RunStyle& style);
    void AppendPicture(const QByteArray& pictureText, const RunStyle& style);
    bool isEmpty() const { return pieces.isEmpty(); }
};
