#pragma once
// The about window's picture: the instrument at work on a concrete slab.

#include <QPixmap>
#include <QSize>

namespace skeram::about {

inline constexpr QSize kPictureSize{326, 209};

// Drawn in code at the screen's pixel ratio, so it stays sharp at any scaling.
QPixmap drawPicture(qreal devicePixelRatio);

} // namespace skeram::about
