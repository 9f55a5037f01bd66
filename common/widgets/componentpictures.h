#pragma once

#include <QImage>

namespace velunar::widgets {

// Pictures drawn by the programs themselves for page components.
// The video placeholder (48×48): a video box with a file shows it instead of playing.
QImage videoPlaceholderPicture();
// The music button's picture (a note on a round plate).
QImage musicButtonPicture();

} // namespace velunar::widgets
