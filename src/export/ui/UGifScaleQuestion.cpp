/*
 * Builds the GIF scale question as a one-field input dialog, titled with the frame range, whose
 * answer starts at "1".
 */
#include "export/ui/UGifScaleQuestion.h"

#include "model/ULocalization.h"
#include "shell/ui/UInputQuery.h"

namespace qm {

std::unique_ptr<QDialog> CreateGifScaleQuestion(QWidget* AOwner, const IThemePtr& ATheme, int32_t AFirst, int32_t ALast)
{
    return CreateInputQuery(AOwner, ATheme, TranslateFmt("GIF animata: frame %d–%d", AFirst, ALast),
                            {Translate("Scala (1–16)")}, {"1"});
}

} // namespace qm
