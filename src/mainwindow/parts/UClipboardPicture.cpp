// Pictures from the system clipboard and from decoded files.

#include "mainwindow/parts/UClipboardPicture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>

namespace qm {

TRgbaImage PictureOf(const QImage& AImage)
{
    // Every input format is converted to straight-alpha ARGB32 first. Copying row by row through
    // constScanLine leaves out any padding at the end of a scanline.
    const QImage straight = AImage.convertToFormat(QImage::Format_ARGB32);
    TRgbaImage picture(straight.width(), straight.height());
    for (int y = 0; y < straight.height(); ++y) {
        const auto* row = reinterpret_cast<const TAlphaColor*>(straight.constScanLine(y));
        std::copy(row, row + straight.width(), picture.Row(y));
    }
    return picture;
}

uint64_t ClipboardGeneration()
{
    // The counter is shared by every caller and only grows.
    static uint64_t changes = 0;
    // The lambda runs once, on the first call. If there is no clipboard object at that moment, no
    // connection is ever made and the count stays at zero.
    [[maybe_unused]] static const bool watching = [] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard) QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { ++changes; });
        return clipboard != nullptr;
    }();
    return changes;
}

std::unique_ptr<TRgbaImage> ReadClipboardPicture(int32_t AMaxSide, TClipboardProblem& AProblem)
{
    AProblem = TClipboardProblem::None;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // No clipboard, or no mime data, gives null with no problem reported.
    if (!data) return nullptr;
    // A picture is too large when either side exceeds AMaxSide. With AMaxSide 4096, a 4097 × 10
    // image is refused even though its area is small.
    const auto tooLarge = [AMaxSide](const QSize& ASize) { return ASize.width() > AMaxSide || ASize.height() > AMaxSide; };
    // Encoded pictures are measured before they are decoded, so a huge one costs no memory; the
    // first format that decodes wins.
    bool encoded = false;
    for (const QString& format : data->formats()) {
        if (!format.startsWith("image/")) continue;
        QByteArray bytes = data->data(format);
        // A format with empty data is skipped and does not count as encoded data.
        if (bytes.isEmpty()) continue;
        encoded = true;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // reader.size() comes from the header without decoding. A format that cannot be read, or
        // whose size is unknown, is skipped but still counts as encoded.
        if (!reader.canRead() || !size.isValid()) continue;
        if (tooLarge(size)) {
            AProblem = TClipboardProblem::TooLarge;
            return nullptr;
        }
        const QImage image = reader.read();
        if (!image.isNull()) return std::make_unique<TRgbaImage>(PictureOf(image));
    }
    // Encoded data that does not decode is not handed to the platform's own decoder either.
    if (encoded) {
        AProblem = TClipboardProblem::Unreadable;
        return nullptr;
    }
    // This branch is reached only when no "image/" format carried data, so the platform's own
    // image is used.
    if (!data->hasImage()) return nullptr;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) return nullptr;
    // The platform image is measured only after it has been decoded, because its size is known no
    // earlier.
    if (tooLarge(image.size())) {
        AProblem = TClipboardProblem::TooLarge;
        return nullptr;
    }
    return std::make_unique<TRgbaImage>(PictureOf(image));
}

} // namespace qm
