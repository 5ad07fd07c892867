#pragma once
// The question before an animated GIF is written: how many times its pixels are enlarged.

#include "shell/UTheme.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace qm {

// The question for frames AFirst to ALast (counted from 1), in the window's look: its field,
// named "Answer0", holds "1"; GifScaleFromText reads the answer.
std::unique_ptr<QDialog> CreateGifScaleQuestion(QWidget* AOwner, const IThemePtr& ATheme, int32_t AFirst, int32_t ALast);

} // namespace qm
