#pragma once
// The completion query of the code editor: the candidates for the word at the caret, from the
// catalogue group that the expression before a "." or ":" selects, or from the globals, the
// descriptor fields and the words of the script itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scripting/UCodeText.h"
#include "scripting/ULuaCatalogue.h"

namespace qm {

// AColumn counts the characters before the caret (clamped to the line). AStartColumn receives
// where the completed word starts, AGroupKey the group of a member completion or empty.
std::vector<TLuaCompletion> LuaCompletions(const std::vector<std::u32string_view>& ALines, int32_t ALineIndex,
                                           int32_t AColumn, int32_t& AStartColumn, std::string& AGroupKey);
// The same for the editor's text, whose name index spares reading the lines that cannot add a
// candidate.
std::vector<TLuaCompletion> LuaCompletions(const TCodeText& AText, int32_t ALineIndex, int32_t AColumn,
                                           int32_t& AStartColumn, std::string& AGroupKey);
// Whether the text up to the caret ends in "." or ":" after a receiver with members to offer.
bool IsCompletionTrigger(std::u32string_view AText);
// The longest run of word characters and dots that ends at the 1-based APosition.
std::string ReceiverBefore(std::u32string_view ALine, int32_t APosition);
std::string GroupKeyFor(const std::string& AReceiver, char ASeparator);
// Whether the caret stands directly inside the descriptor table a "return {" line opens.
bool InDescriptorTable(const std::vector<std::u32string_view>& ALines, int32_t ALineIndex, int32_t AColumn);

} // namespace qm
