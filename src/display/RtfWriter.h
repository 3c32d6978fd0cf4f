#pragma once
// Rich text (RTF 1.x) of a chat view's document, for transcripts that open in a word processor
// with their colours, fonts and pictures. Qt writes no RTF, so this is our own small writer: one
// font table, one colour table, character runs with \b \i \ul \fs \cf \f, pictures as PNG
// (\pict\pngblip), one \par per paragraph. Text leaves in Windows-1252 (\'hh above 0x7F) with
// \uN for characters outside it.

#include <QByteArray>

class QTextDocument;

QByteArray DocumentToRtf(const QTextDocument& document);
