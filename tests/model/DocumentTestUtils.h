#pragma once
// Helpers shared by the document tests: a subscriber that records every change, and small
// builders for documents with linked cels.

#include <string>
#include <vector>

#include "model/USpriteDocument.h"

namespace qm::test {

// Records the changes a document raises while it is alive.
class TChangeLog {
public:
    explicit TChangeLog(TSpriteDocument& ADocument) : FDocument(ADocument)
    {
        FDocument.Subscribe(this, [this](TSpriteDocument&, const TDocumentChange& AChange) {
            Changes.push_back(AChange);
        });
    }
    ~TChangeLog() { FDocument.Unsubscribe(this); }

    std::vector<TDocumentChangeKind> Kinds() const
    {
        std::vector<TDocumentChangeKind> kinds;
        for (const auto& change : Changes) kinds.push_back(change.Kind);
        return kinds;
    }
    void Clear() { Changes.clear(); }

    std::vector<TDocumentChange> Changes;

private:
    TSpriteDocument& FDocument;
};

// An animation of AFrames frames of 100 ms and ALayers layers, AWidth x AHeight.
inline std::unique_ptr<TSpriteDocument> MakeAnimation(int32_t AFrames, int32_t ALayers, int32_t AWidth = 8,
                                                      int32_t AHeight = 8)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, AWidth, AHeight);
    for (int32_t l = 1; l < ALayers; ++l) document->AddLayer("L" + std::to_string(l), -1);
    for (int32_t f = 1; f < AFrames; ++f) document->AddFrame(-1, 100);
    return document;
}

} // namespace qm::test
