#include "model/UDocumentCapture.h"

#include "model/UDocumentSnapshot.h"
#include "model/USpriteDocument.h"

namespace qm {

TDocumentCapture::TDocumentCapture() = default;
TDocumentCapture::~TDocumentCapture() = default;

std::unique_ptr<TSpriteDocument> TDocumentCapture::Finish()
{
    FDocument->RestoreStructure(*FStructure);
    for (int32_t i = 0; i < FDocument->FrameCount() && i < static_cast<int32_t>(FMirrored.size()); ++i)
        FDocument->GetFrame(i).SetMirrored(FMirrored[static_cast<size_t>(i)]);
    FStructure.reset();
    return std::move(FDocument);
}

std::unique_ptr<TDocumentCapture> CaptureDocument(const TSpriteDocument& ADocument)
{
    auto capture = std::make_unique<TDocumentCapture>();
    // The cels share their pixels with the document: no pixel is copied on the calling thread,
    // and an edit made afterwards copies only the cels it writes.
    capture->FStructure = ADocument.CaptureStructure(true);
    // A one-pixel start: RestoreStructure gives it the captured size, layers and frames.
    capture->FDocument = std::make_unique<TSpriteDocument>(ADocument.Kind(), 1, 1);
    TSpriteDocument& copy = *capture->FDocument;
    copy.Palette().Assign(ADocument.Palette());
    copy.Palette().SetActiveVariant(ADocument.Palette().ActiveVariant());
    copy.SetGrids(ADocument.Grids());
    copy.SetExportTargets(ADocument.ExportTargets());
    copy.SetExportWrites(ADocument.ExportWrites());
    copy.SetLoadedFormatVersion(ADocument.LoadedFormatVersion());
    copy.SetFileName(ADocument.FileName());
    capture->FMirrored.reserve(static_cast<size_t>(ADocument.FrameCount()));
    for (int32_t i = 0; i < ADocument.FrameCount(); ++i) capture->FMirrored.push_back(ADocument.GetFrame(i).Mirrored());
    return capture;
}

} // namespace qm
