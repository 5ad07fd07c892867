#pragma once
// Shared pieces of the tests of the tools that edit data other than pixels: pointer gestures,
// option lookup and a recorder of tool context events.

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TilesetTestDocs.h"
#include "tools/UToolContext.h"
#include "tools/UToolTypes.h"

namespace qm::test {

inline TToolPointer Ptr(int32_t X, int32_t Y, TPointerButton AButton = TPointerButton::Primary,
                        TToolModifiers AModifiers = {})
{
    return TToolPointer::Create(X, Y, AButton, AModifiers);
}

// The tool's option of that identifier; throws when it has none.
inline TToolOption& OptionOf(const ITool& ATool, const std::string& AId)
{
    for (const auto& option : ATool.GetOptions())
        if (option->Id() == AId) return *option;
    throw std::logic_error("no option " + AId);
}

// Press at the first point, move through the others, release at the last.
inline void Drag(ITool& ATool, std::initializer_list<TPoint> APath, TPointerButton AButton = TPointerButton::Primary,
                 TToolModifiers AModifiers = {})
{
    const std::vector<TPoint> path(APath);
    ATool.PointerDown(Ptr(path.front().X, path.front().Y, AButton, AModifiers));
    for (size_t i = 1; i < path.size(); ++i) ATool.PointerMove(Ptr(path[i].X, path[i].Y, AButton, AModifiers));
    ATool.PointerUp(Ptr(path.back().X, path.back().Y, AButton, AModifiers));
}

// Records the events a tool context raises while alive.
class TContextLog {
public:
    explicit TContextLog(TToolContext& AContext) : FContext(AContext)
    {
        FContext.Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) { Events.push_back(AEvent); });
    }
    ~TContextLog() { FContext.Unsubscribe(this); }
    TContextLog(const TContextLog&) = delete;
    TContextLog& operator=(const TContextLog&) = delete;

    int32_t Count(TToolContextEventKind AKind) const
    {
        int32_t count = 0;
        for (const auto& event : Events)
            if (event.Kind == AKind) ++count;
        return count;
    }
    // The message of the last Status event; empty when none was raised.
    std::string LastStatus() const
    {
        for (auto it = Events.rbegin(); it != Events.rend(); ++it)
            if (it->Kind == TToolContextEventKind::Status) return it->Message;
        return {};
    }
    void Clear() { Events.clear(); }

    std::vector<TToolContextEvent> Events;

private:
    TToolContext& FContext;
};

} // namespace qm::test
