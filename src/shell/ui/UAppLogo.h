#pragma once
// The program's logo: a quill dipped in ink, drawn as 32 x 32 pixel art at four times its size.

class QImage;

namespace qm {

// 128 x 128, premultiplied ARGB, transparent around the drawing.
QImage AppLogoImage();

} // namespace qm
