/*
 * Reads the active document's identity from the host, with 0 meaning no document, so StillActive
 * never matches a remembered 0.
 */
#include "mainwindow/UWindowPart.h"

#include "model/USpriteDocument.h"

namespace qm {

uint64_t TWindowPart::ActiveIdentity() const
{
    const TSpriteDocument* document = FHost.Document();
    return document ? document->Identity() : 0;
}

bool TWindowPart::StillActive(uint64_t AIdentity) const { return AIdentity != 0 && ActiveIdentity() == AIdentity; }

} // namespace qm
