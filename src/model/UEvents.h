#pragma once
// Subscriber lists: callbacks registered under an owner key, so the owner can remove
// them again with Unsubscribe(owner). Callbacks run from a copy of the list, in
// subscription order, so a callback may subscribe or unsubscribe while being called.

#include <functional>
#include <utility>
#include <vector>

namespace qm {

template <typename... TArgs>
class TSubscriberList {
public:
    using TCallback = std::function<void(TArgs...)>;

    // AOwner identifies the subscriber; one owner may hold one callback per list.
    // Subscribing again under the same owner replaces the earlier callback in place.
    void Subscribe(const void* AOwner, TCallback ACallback)
    {
        for (auto& entry : FEntries)
            if (entry.first == AOwner) {
                entry.second = std::move(ACallback);
                return;
            }
        FEntries.emplace_back(AOwner, std::move(ACallback));
    }

    void Unsubscribe(const void* AOwner)
    {
        std::erase_if(FEntries, [AOwner](const auto& entry) { return entry.first == AOwner; });
    }

    bool IsSubscribed(const void* AOwner) const
    {
        for (const auto& entry : FEntries)
            if (entry.first == AOwner) return true;
        return false;
    }

    size_t Count() const { return FEntries.size(); }
    void Clear() { FEntries.clear(); }

    void Notify(TArgs... AArgs) const
    {
        const auto copy = FEntries;
        for (const auto& entry : copy)
            if (entry.second) entry.second(AArgs...);
    }

private:
    std::vector<std::pair<const void*, TCallback>> FEntries;
};

} // namespace qm
