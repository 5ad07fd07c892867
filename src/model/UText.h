#pragma once
// A text shown to the user, kept as what it is made of: an Italian source text and, for a format,
// the values of its placeholders, each of them a number, a string shown as it is, or a text of the
// same kind. It is made again in the language in force whenever it is shown, so that a text made
// before a change of language reads as one made after it, whatever was translated in between.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace qm {

class TText {
public:
    TText() = default;
    // A text as it reads now, made by someone else: its source is the first one the table of the
    // language in force gives for it, in the table's order, or the text itself when none does.
    TText(const std::string& AShown);
    TText(const char* AShown) : TText(std::string(AShown)) {}

    // The translation of the Italian source text ASource.
    static TText Translate(std::string ASource);
    // The translation of AFormat formatted with the arguments, as the free TranslateFmt does; an
    // argument that is a TText is shown in the same language, a string as it is.
    template <typename... TArgs>
    static TText TranslateFmt(std::string AFormat, const TArgs&... AArgs)
    {
        TText text;
        text.FKind = TKind::Format;
        text.FText = std::move(AFormat);
        text.FArgs.reserve(sizeof...(AArgs));
        (text.FArgs.push_back(Arg(AArgs)), ...);
        return text;
    }
    // The translation of ASource among the texts of AContext, as the free TranslateWithContext gives it.
    static TText TranslateWithContext(std::string AContext, std::string ASource);
    // AText as it is, in every language.
    static TText Verbatim(std::string AText);
    // AFirst followed by ASecond.
    static TText Joined(const TText& AFirst, const TText& ASecond);

    // The text in the language in force.
    std::string Shown() const;
    bool IsEmpty() const { return (FKind == TKind::Verbatim || FKind == TKind::Source) && FText.empty(); }

private:
    enum class TKind : unsigned char { Verbatim, Source, Format, Join };
    using TArg = std::variant<long long, unsigned long long, double, std::string, std::shared_ptr<const TText>>;

    template <typename T>
    static TArg Arg(const T& AValue)
    {
        if constexpr (std::is_same_v<T, TText>)
            return std::make_shared<const TText>(AValue);
        else if constexpr (std::is_floating_point_v<T>)
            return static_cast<double>(AValue);
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            return static_cast<long long>(AValue);
        else if constexpr (std::is_integral_v<T>)
            return static_cast<unsigned long long>(AValue);
        else
            return std::string(std::string_view(AValue));
    }

    TKind FKind = TKind::Verbatim;
    std::string FText;  // the text itself, its source, or its format's source
    std::string FContext;  // of a source
    std::vector<TArg> FArgs;  // a format's values, or the texts joined
};

} // namespace qm
