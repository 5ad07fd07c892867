#pragma once
// Stored names of the enumerations that the project writer and reader share; entry i is the
// name of the value i.

#include <array>
#include <string_view>

namespace qm::project_names {

inline constexpr std::array<std::string_view, 2> kDocumentKinds = {"static", "animation"};
inline constexpr std::array<std::string_view, 3> kBlendModes = {"normal", "multiply", "screen"};
inline constexpr std::array<std::string_view, 3> kDirections = {"forward", "reverse", "pingpong"};
inline constexpr std::array<std::string_view, 3> kLayerKinds = {"normal", "reference", "normals"};

} // namespace qm::project_names
