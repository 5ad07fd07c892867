/*
 * Builds what a tool test works on: an animation document with eight opaque grey palette entries,
 * a history capped at 64 MiB and a tool context holding both. The constructor subscribes the
 * fixture to the context, so each event's kind, area and message is copied into Events, and
 * EventsOf can filter them by kind later. TFakeCommand writes its tag followed by "x" or "u" into
 * a string the test owns, so the order of executes and undos can be read back as text.
 */
#pragma once
// A document, its history and a tool context wired the way an editor window wires them, with
// a recorder of the context's events.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/UCommand.h"
#include "model/UHistory.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"

namespace qm::test {

struct TRecordedEvent {
    TToolContextEventKind Kind;
    TRect Area;
    std::string Message;
};

class TToolContextFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, so History exists before Context receives its
    // address.
    explicit TToolContextFixture(int32_t AWidth = 16, int32_t AHeight = 16)
        : Document(std::make_unique<TSpriteDocument>(TDocumentKind::Animation, AWidth, AHeight)),
          History(64 * 1024 * 1024), Context(&History)
    {
        // Entry i gets 0x1E1E1E times (i + 1): the first is red = green = blue = 30 and the eighth
        // 240, all with alpha 0xFF.
        for (int i = 0; i < 8; ++i) Document->Palette().Add(0xFF000000u | (0x1E1E1Eu * (i + 1)), "");
        Context.SetDocument(Document.get());
        Context.Subscribe(this, [this](TToolContext& ASender, const TToolContextEvent& AEvent) {
            EXPECT_EQ(&ASender, &Context);
            Events.push_back({AEvent.Kind, AEvent.Area, AEvent.Message});
        });
    }

    // Detaches in the body, while Events, Context and Document still exist, so anything the detach
    // raises is still recorded and the context lets go of the document before either is destroyed.
    ~TToolContextFixture() override { Context.SetDocument(nullptr); }

    std::vector<TRecordedEvent> EventsOf(TToolContextEventKind AKind) const
    {
        std::vector<TRecordedEvent> result;
        for (const auto& e : Events)
            if (e.Kind == AKind) result.push_back(e);
        return result;
    }

    TPixelBuffer& Cel(int32_t ALayer = 0, int32_t AFrame = 0) { return Document->Cel(ALayer, AFrame); }
    uint8_t Working(int32_t X, int32_t Y) const { return Context.Working()->GetPixel(X, Y); }

    std::unique_ptr<TSpriteDocument> Document;
    THistory History;
    TToolContext Context;
    std::vector<TRecordedEvent> Events;
};

// A command whose run the test controls; Log receives "x" on Execute and "u" on Undo.
class TFakeCommand final : public ICommand {
public:
    TFakeCommand(std::string* ALog, std::string ATag, bool AFails = false)
        : FLog(ALog), FTag(std::move(ATag)), FFails(AFails)
    {
    }
    void Execute() override
    {
        // A failing command throws before writing, so its run leaves no trace in the log.
        if (FFails) throw ESpriteError("fallito");
        *FLog += FTag + "x";
    }
    void Undo() override { *FLog += FTag + "u"; }
    std::string Description() const override { return FTag; }
    int64_t MemorySize() const override { return 8; }

private:
    std::string* FLog;
    std::string FTag;
    bool FFails;
};

} // namespace qm::test
