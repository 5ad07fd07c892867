#pragma once
// The theme service: the current tokens, and the controls that want to hear when they change.

#include "shell/UThemeTokens.h"

#include <functional>
#include <memory>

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
    // Replaces the tokens, then calls the handlers listed at that moment, in subscription order.
    void SetTokens(const TThemeTokens& ATokens);
    bool IsSubscribed(const void* AOwner) const;

private:
    TThemeTokens FTokens;
    std::vector<std::pair<const void*, THandler>> FHandlers;
};

using IThemePtr = std::shared_ptr<ITheme>;

} // namespace qm
