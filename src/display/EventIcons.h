#pragma once
// The two small event pictures of the chat view, drawn here so the program needs no files.

#include <QImage>

// Icon 0: 15 x 16; icons 1 and 2: 18 x 12; 16 colours. Other numbers give a null image.
QImage EventIconImage(int icon);
