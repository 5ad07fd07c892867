/*
 * Generates a random UUID with libuuid and returns its 36-character text in the chosen case.
 */
#include "model/UGuid.h"

#include <uuid/uuid.h>

namespace qm {

std::string NewGuidText(bool ALowerCase)
{
    uuid_t id;
    uuid_generate_random(id);
    char text[37] = {};
    if (ALowerCase) uuid_unparse_lower(id, text);
    else uuid_unparse_upper(id, text);
    return text;
}

} // namespace qm
