/*
 * Builds an animation document with the requested frames, layers and palette colours, a history, a
 * tool context bound to that document, and a theme made from the default tokens. History is
 * declared before Context, so its address is valid when Context is built from it.
 */
#pragma once
// A small animation with its history and tool context, as the main window binds them to views.

#include <memory>

#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "shell/UTheme.h"
#include "tools/UToolContext.h"

namespace qm::test {

struct TViewFixture {
    explicit TViewFixture(int32_t AFrames = 1, int32_t ALayers = 1, int32_t AColors = 16, int32_t AWidth = 8,
                          int32_t AHeight = 8)
        : Document(std::make_unique<TSpriteDocument>(TDocumentKind::Animation, AWidth, AHeight)), History(1 << 24),
          Context(&History), Theme(std::make_shared<TTheme>(DefaultThemeTokens()))
    {
        // A new document already has one layer and one frame, so both loops start at 1.
        for (int32_t l = 1; l < ALayers; ++l) Document->AddLayer("L" + std::to_string(l), -1);
        for (int32_t f = 1; f < AFrames; ++f) Document->AddFrame(-1, 100);
        // A grey ramp that is always opaque: c = 2 gives 0xFF1E1E1E.
        for (int32_t c = 0; c < AColors; ++c) Document->Palette().Add(0xFF000000u | static_cast<uint32_t>(c * 0x0F0F0F), "");
        Context.SetDocument(Document.get());
    }
    std::unique_ptr<TSpriteDocument> Document;
    THistory History;
    TToolContext Context;
    IThemePtr Theme;
};

} // namespace qm::test
