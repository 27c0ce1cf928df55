// The program's artwork: SVG pictures compiled in, rendered at the logical
// size a window needs and at the screen's device pixel ratio.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <utility>
#include <vector>

namespace kw {

// Renders the picture `name` (the file art/<name>.svg, without extension) at
// `logicalSize` for `devicePixelRatio`. Results are cached. A missing picture
// gives a transparent pixmap of the right size.
QPixmap artPixmap(const QString& name, QSize logicalSize, qreal devicePixelRatio = 1.0);

// Starts rendering the picture on a thread of its own, so that the first
// artPixmap() for the same name, size and ratio takes it finished, or waits
// only for what is left of it. A large picture the first frame shows is
// thereby drawn while the start-up does its other work.
void prepareArtPixmap(const QString& name, QSize logicalSize, qreal devicePixelRatio = 1.0);

// Starts rendering the pictures, one after the other, on one thread of their
// own (the small pictures of a window's controls, shown in its first frame).
void prepareArtPixmaps(const std::vector<std::pair<QString, QSize>>& pictures,
                       qreal devicePixelRatio = 1.0);

// True when the picture exists.
bool hasArt(const QString& name);

} // namespace kw
