#pragma once
// Files under resources/ compiled into the programs as byte arrays.

#include <optional>
#include <string_view>

namespace qm {

// The bytes of the embedded resource of that name ("LANG_EN", ...), or nothing.
std::optional<std::string_view> FindEmbeddedResource(std::string_view AName);

} // namespace qm
