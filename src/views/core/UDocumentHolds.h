#pragma once
// The holds that running commands have on open documents. A command that keeps a document while
// the window's event loop turns (a script run, a worker behind a progress dialog) holds
// it for as long as it runs: the window neither closes nor replaces a held document, does not
// quit and lets files handed over by another launch wait until no hold is left. A hold names
// its document by the document's identity, never by its address, and goes with its scope.

#include <cstdint>
#include <functional>
#include <memory>

namespace qm {

class TDocumentHolds;

class TDocumentHold {
public:
    // Holds nothing.
    TDocumentHold() = default;
    TDocumentHold(TDocumentHold&& AOther) noexcept;
    TDocumentHold& operator=(TDocumentHold&& AOther) noexcept;
    TDocumentHold(const TDocumentHold&) = delete;
    TDocumentHold& operator=(const TDocumentHold&) = delete;
    ~TDocumentHold();

    // The held document's identity; 0 for a hold of nothing or one already let go.
    uint64_t Identity() const { return FIdentity; }
    // Lets the document go before the scope ends.
    void Release();

private:
    friend class TDocumentHolds;
    struct TState;
    TDocumentHold(std::weak_ptr<TState> AState, uint64_t AIdentity);

    // The registry may go first (the window's end): the hold then lets go of nothing.
    std::weak_ptr<TState> FState;
    uint64_t FIdentity = 0;
};

class TDocumentHolds {
public:
    TDocumentHolds();
    ~TDocumentHolds();
    TDocumentHolds(const TDocumentHolds&) = delete;
    TDocumentHolds& operator=(const TDocumentHolds&) = delete;

    // A hold on the document of identity AIdentity (several may hold the same one); 0 holds nothing.
    TDocumentHold Take(uint64_t AIdentity);
    bool Held(uint64_t AIdentity) const;
    bool Any() const;
    // Called each time the last hold has gone, from the scope that let it go.
    void SetOnAllReleased(std::function<void()> AProc);

private:
    std::shared_ptr<TDocumentHold::TState> FState;
};

} // namespace qm
