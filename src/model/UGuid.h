#pragma once
// Random GUIDs as text, for names that must not collide (temporary files, sessions).

#include <string>

namespace qm {

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case hexadecimal unless ALowerCase.
std::string NewGuidText(bool ALowerCase = false);

} // namespace qm
