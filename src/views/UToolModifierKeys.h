#pragma once
// The tool modifiers (Shift, Ctrl, Alt) of the keyboard modifiers Qt reports.

#include <Qt>

#include "tools/UToolTypes.h"

namespace qm {

inline TToolModifiers ModifiersOf(Qt::KeyboardModifiers AModifiers)
{
    TToolModifiers result;
    if (AModifiers & Qt::ShiftModifier) result.Include(TToolModifier::Shift);
    if (AModifiers & Qt::ControlModifier) result.Include(TToolModifier::Ctrl);
    if (AModifiers & Qt::AltModifier) result.Include(TToolModifier::Alt);
    return result;
}

} // namespace qm
