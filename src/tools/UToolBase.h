#pragma once
// Common ancestor of every tool: holds the identifier, the Italian name, the owned options
// and the shared tool context, and answers every ITool call with a harmless default so that
// a concrete tool overrides only what it needs.

#include <string>
#include <vector>

#include "tools/UToolTypes.h"

namespace qm {

class TToolContext;

class TToolBase : public ITool {
public:
    // AName is the Italian source name, translated on every GetName. The context is not owned
    // and must outlive the tool.
    TToolBase(TToolContext& AContext, std::string AId, std::string AName);
    ~TToolBase() override;
    TToolBase(const TToolBase&) = delete;
    TToolBase& operator=(const TToolBase&) = delete;

    std::string GetId() const final { return FId; }
    std::string GetName() const final;
    const TToolOptionList& GetOptions() const final { return FOptions; }

    TToolViewAction GetViewAction() const override { return TToolViewAction::None; }
    bool GetWritesPixels() const override { return true; }
    TBrushMask GetFootprint() const override;
    bool GetSnapsToGuides() const override { return false; }
    std::vector<TToolKeyHint> GetKeyHints() const override { return {}; }
    bool GetUsesIsoPlane() const override { return false; }
    void PointerDown(const TToolPointer&) override {}
    void PointerMove(const TToolPointer&) override {}
    void PointerUp(const TToolPointer&) override {}
    void PointerHover(const TToolPointer&) override {}
    void PointerLeave() override {}
    bool KeyDown(uint16_t, TToolModifiers) override { return false; }
    // Drops an open edit of the context together with any floating content.
    void Cancel() override;
    // Called by the owner of the options bar when the context raises ToolOptions, before the
    // bar re-reads the values. A tool whose options mirror state kept elsewhere copies that
    // state into them here, with its own change handlers detached.
    virtual void SyncOptions() {}

    TToolContext& Context() const { return FContext; }

protected:
    // Appends AOption (the tool owns it from now on) and returns it for the caller to keep.
    TToolOption* AddOption(std::unique_ptr<TToolOption> AOption);
    // Takes AOption out of the shown list without freeing it: the caller owns it from now on
    // and may keep reading it. Null when the option is not in the list.
    std::unique_ptr<TToolOption> TakeOption(const TToolOption* AOption);

    TToolContext& FContext;

private:
    std::string FId;
    std::string FName;
    TToolOptionList FOptions;
};

} // namespace qm
