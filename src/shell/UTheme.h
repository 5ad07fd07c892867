#pragma once
// The theme service: the current tokens, and the controls that want to hear when they change.

#include "shell/UThemeTokens.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qm {

class ITheme {
public:
    using THandler = std::function<void(ITheme& ASender)>;
    virtual ~ITheme() = default;
    // A copy: changing it does not change the theme.
    virtual TThemeTokens GetTokens() const = 0;
    // One handler per owner; subscribing an owner again is ignored.
    virtual void Subscribe(const void* AOwner, THandler AHandler) = 0;
    virtual void Unsubscribe(const void* AOwner) = 0;
};

class TTheme final : public ITheme {
public:
    explicit TTheme(const TThemeTokens& ATokens) : FTokens(ATokens) {}
    TThemeTokens GetTokens() const override { return FTokens; }
    void Subscribe(const void* AOwner, THandler AHandler) override;
    void Unsubscribe(const void* AOwner) override;
    // Replaces the tokens, then calls the handlers listed at that moment, in subscription order;
    // a handler whose owner unsubscribed meanwhile (a handler may free other views) is skipped.
    void SetTokens(const TThemeTokens& ATokens);
    bool IsSubscribed(const void* AOwner) const;

private:
    struct TSubscription {
        const void* Owner;
        uint64_t Serial;  // tells a new subscription at a reused address from the old one
        THandler Handler;
    };
    TThemeTokens FTokens;
    std::vector<TSubscription> FHandlers;
    uint64_t FNextSerial = 0;
};

using IThemePtr = std::shared_ptr<ITheme>;

} // namespace qm
