#pragma once
// A whole document as it stands, taken on the thread that edits it and read on another (a
// recovery snapshot, an export behind a progress dialog). Taking it copies no pixel: the cels
// share their storage with the document's until the document writes them, and the writing side
// copies first (TPixelBuffer::Share). Finish turns it into a document of its own on any thread;
// nothing in it is shared with the captured document in a way that either side's edits can reach.

#include <memory>
#include <vector>

namespace qm {

class TDocumentSnapshot;
class TSpriteDocument;

class TDocumentCapture {
public:
    TDocumentCapture();
    ~TDocumentCapture();
    TDocumentCapture(const TDocumentCapture&) = delete;
    TDocumentCapture& operator=(const TDocumentCapture&) = delete;

    // The captured document; call once. Besides the structure it has the captured one's file
    // name, palette (with its active variant), grids, export targets and their writes, and the
    // frames' mirrored flags; the selection starts empty.
    std::unique_ptr<TSpriteDocument> Finish();

private:
    friend std::unique_ptr<TDocumentCapture> CaptureDocument(const TSpriteDocument& ADocument);

    std::unique_ptr<TSpriteDocument> FDocument;  // everything but the structure
    std::unique_ptr<TDocumentSnapshot> FStructure;
    std::vector<bool> FMirrored;                 // per frame
};

// Call on the thread that edits ADocument.
std::unique_ptr<TDocumentCapture> CaptureDocument(const TSpriteDocument& ADocument);

} // namespace qm
