#pragma once

class QPainter;

namespace korvane {

// Whether an image drawn with `painter` is copied pixel for pixel: device
// pixels one to one, on whole pixels, opaque and over what is there. Only
// then has something drawn into an image and copied into place the pixels
// it has drawn in place.
bool CopiesImagesExactly(const QPainter& painter);

// Starts `painter` (active on an image) as `like` starts: font, pen, brush,
// background, hints and direction.
void StartAs(QPainter& painter, const QPainter& like);

}  // namespace korvane
