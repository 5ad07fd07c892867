#include "export/UBitmapText.h"

#include <climits>

#include "export/UFrameImages.h"

namespace qm {

TRgbaImage ComposeBitmapText(const TRgbaImage& ASheet, const TSheetLayout& ALayout, const TBitmapFont& AFont,
                             const std::string& AText, int32_t AScale)
{
    const int32_t scale = EffectiveScale(AScale);
    const TBitmapTextLayout text = LayOutBitmapText(ASheet, ALayout, AFont, AText);
    CheckExportImageSize(text.Width * scale, text.Height * scale);
    return UpscaleImage(DrawBitmapText(ASheet, ALayout, text, INT32_MAX, INT32_MAX), scale);
}

} // namespace qm
