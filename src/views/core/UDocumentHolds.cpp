#include "views/core/UDocumentHolds.h"

#include <unordered_map>
#include <utility>

namespace qm {

struct TDocumentHold::TState {
    std::unordered_map<uint64_t, int32_t> Counts;
    std::function<void()> OnAllReleased;
};

TDocumentHold::TDocumentHold(std::weak_ptr<TState> AState, uint64_t AIdentity)
    : FState(std::move(AState)), FIdentity(AIdentity)
{
}

TDocumentHold::TDocumentHold(TDocumentHold&& AOther) noexcept
    : FState(std::move(AOther.FState)), FIdentity(std::exchange(AOther.FIdentity, 0))
{
}

TDocumentHold& TDocumentHold::operator=(TDocumentHold&& AOther) noexcept
{
    if (this != &AOther) {
        Release();
        FState = std::move(AOther.FState);
        FIdentity = std::exchange(AOther.FIdentity, 0);
    }
    return *this;
}

TDocumentHold::~TDocumentHold() { Release(); }

void TDocumentHold::Release()
{
    const uint64_t identity = std::exchange(FIdentity, 0);
    const std::shared_ptr<TState> state = FState.lock();
    FState.reset();
    if (identity == 0 || !state) return;
    const auto found = state->Counts.find(identity);
    if (found == state->Counts.end()) return;
    if (--found->second > 0) return;
    state->Counts.erase(found);
    if (state->Counts.empty() && state->OnAllReleased) {
        // A copy: the call may set another one.
        const std::function<void()> proc = state->OnAllReleased;
        proc();
    }
}

TDocumentHolds::TDocumentHolds() : FState(std::make_shared<TDocumentHold::TState>()) {}

TDocumentHolds::~TDocumentHolds() = default;

TDocumentHold TDocumentHolds::Take(uint64_t AIdentity)
{
    if (AIdentity == 0) return {};
    ++FState->Counts[AIdentity];
    return TDocumentHold(FState, AIdentity);
}

bool TDocumentHolds::Held(uint64_t AIdentity) const { return AIdentity != 0 && FState->Counts.count(AIdentity) > 0; }

bool TDocumentHolds::Any() const { return !FState->Counts.empty(); }

void TDocumentHolds::SetOnAllReleased(std::function<void()> AProc) { FState->OnAllReleased = std::move(AProc); }

} // namespace qm
