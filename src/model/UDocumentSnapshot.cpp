#include "model/UDocumentSnapshot.h"

namespace qm {

TDocumentSnapshot::TDocumentSnapshot()
    : FFrameDataTypes(std::make_unique<TFrameDataTypes>()), FDirections(TDirectionSettings::Default())
{
}

TDocumentSnapshot::~TDocumentSnapshot() = default;

int64_t TDocumentSnapshot::MemorySize() const
{
    int64_t total = 0;
    for (const auto& cel : FCels)
        if (cel) total += static_cast<int64_t>(cel->Width()) * cel->Height();
    return total;
}

} // namespace qm
