#include "model/UCoreTypes.h"

namespace qm {

TIndexMap IdentityIndexMap()
{
    TIndexMap map{};
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(i);
    return map;
}

} // namespace qm
