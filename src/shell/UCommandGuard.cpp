/*
 * Runs a command's edit inside a try block and turns the expected refusals into a TGuardOutcome
 * that says where the message is shown. Any exception not caught here propagates to the caller
 * unchanged.
 */
#include "shell/UCommandGuard.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"

namespace qm {

namespace {

TGuardOutcome Refused(TRefusalDisplay ADisplay, std::string AMessage)
{
    return TGuardOutcome{false, ADisplay, std::move(AMessage)};
}

} // namespace

TGuardOutcome GuardDocumentEdit(const std::function<void()>& AEdit)
{
    try {
        AEdit();
    } catch (const ESpriteError& e) {
        return Refused(TRefusalDisplay::StatusBar, e.what());
    }
    // The default outcome: Succeeded true, display None and an empty message.
    return {};
}

TGuardOutcome GuardPaletteEdit(const std::function<void()>& AEdit)
{
    try {
        AEdit();
    } catch (const EPaletteLocked&) {
        return Refused(TRefusalDisplay::StatusBar, Translate("La palette è bloccata: sbloccala per modificarla"));
    } catch (const EPaletteLinked& e) {
        return Refused(TRefusalDisplay::StatusBar, e.what());
    } catch (const ESpriteError& e) {
        return Refused(TRefusalDisplay::Dialog, e.what());
    }
    return {};
}

std::string StatusLineText(const std::string& AText)
{
    std::string line;
    line.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        // A CR followed by LF skips the LF, so "a\r\nb" gives "a b" with one space, while "a\n\nb"
        // still gives two spaces.
        if (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
        line += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return line;
}

} // namespace qm
