#pragma once
// Tests reach a concern of the main window through its part.

#include "mainwindow/UFormMain.h"

#include <stdexcept>

namespace qm::test {

template <typename TPart>
TPart& PartOf(const TFormMain& AForm)
{
    for (const std::unique_ptr<TWindowPart>& part : AForm.Parts())
        if (auto* found = dynamic_cast<TPart*>(part.get())) return *found;
    throw std::logic_error("the window has no such part");
}

} // namespace qm::test
