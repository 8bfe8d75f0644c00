#pragma once

// Text stamps and protection marks of the collection: a word drawn in one of five styles, and the
// copyright, registered and trademark signs.

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

namespace Stamps {

enum class Style {
  Rubber,  // tilted rectangle with a double border and worn ink
  Band,    // light lettering with an outline across the picture at an angle, between two rules
  Seal,    // round seal: the word along the ring, a star in the middle
  Ribbon,  // the word on a banner with folded tails
  Bold,    // heavy lettering with a white edge and a soft shadow
};

// The word in the style, in ink; seed varies the wear of the inked styles.
QImage Word(const QString& word, Style style, const QColor& ink, uint32_t seed);

// A rubber stamp with a sign in front of the word (a tick, a cross or an exclamation mark).
enum class Sign { None, Tick, Cross, Exclamation };
QImage SignedStamp(const QString& word, Sign sign, const QColor& ink, uint32_t seed);

// A letter in a ring (copyright C, registered R, sound recording P).
QImage RingedLetter(const QString& letter, const QColor& ink);
// Raised letters such as TM and SM.
QImage Superscript(const QString& letters, const QColor& ink);
// The copyright sign followed by a line of text.
QImage CopyrightLine(const QString& text, const QColor& ink);
// A round seal with text along the ring and a copyright sign in the middle.
QImage CopyrightSeal(const QString& ringText, const QColor& ink, uint32_t seed);
// A rounded tag holding text.
QImage Tag(const QString& text, const QColor& fill, const QColor& textColour);
// A banner with the text (the Ribbon style for any text, with a chosen text colour).
QImage Banner(const QString& text, const QColor& band, const QColor& textColour);

}  // namespace Stamps
