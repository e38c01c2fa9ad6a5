#pragma once
// Pictures read from the image library zlt02: as Qt images, icons, transparent pixmaps and button
// glyphs. The caller keeps the library loaded while it reads and frees it afterwards; the pictures
// are copies and outlive the library.
#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <string>

#include "foundation/companion_library.h"

// The bitmap of that name, or a null image when the library is not loaded or has no such bitmap.
QImage LerBitmapZlt02(const BibliotecaCompanheira& zlt02, const std::string& nome);
// The icon of that name, or a null icon.
QIcon LerIconeZlt02(const BibliotecaCompanheira& zlt02, const std::string& nome);

// A bitmap drawn transparent: pictures with alpha keep it; others lose the colour of their
// bottom-left pixel.
QPixmap BitmapTransparente(const QImage& bitmap);

// A button glyph of numGlifos images side by side: the first is the normal look, the second the
// disabled one. A null image gives a null icon.
QIcon GlifoBotao(const QImage& glifos, int numGlifos = 2);

// Gives the button the glyph of that name (numGlifos images side by side: the normal one first)
// drawn once, at the size of one image; a button that has an icon already, or a name the library
// lacks, is left as it is. Answers whether the glyph was set.
bool AplicarGlifoBotao(QAbstractButton* botao, const BibliotecaCompanheira& zlt02, const char* nome, int numGlifos = 2);
