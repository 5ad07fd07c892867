#pragma once
// The "Font" side panel of font documents and the font commands: the font's metrics, the chosen
// glyph's advance and kerning, the kerning pairs that name it, the empty-glyph warning and the
// sample-text preview; adding and removing characters; and the BMFont export.

#include "mainwindow/UWindowPart.h"

#include <memory>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QObject;
class QSpinBox;

namespace qm {

class ITheme;
class TFontPreview;
class TFontOps;
class TSidePanel;
class TSpriteDocument;

class TFontPart final : public TWindowPart {
public:
    explicit TFontPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    void BuildWidgets() override;
    void SessionBound() override;
    void DocumentChanged() override { UpdateFontPanel(); }
    void CanvasPress(int32_t X, int32_t Y, bool AInside) override;
    void Release() override;
    // The panel's texts built from the font (the glyph's caption, its kerning pairs, the empty
    // glyphs' warning) are built again in the new language.
    void Retranslated() override
    {
        RefreshFontPanel();
        FitKernCaption();
        FitInfoLabels();
    }

    // Shows the panel (and enables the font commands) only for a font document, then refreshes it.
    void UpdateFontPanel();
    void RefreshFontPanel();
    void ActAddCharacters();
    void ActRemoveCharacter();
    void ActExportBmFont();
    // The glyph the panel shows.
    int32_t FontCell() const { return FFontCell; }
    // The panel and its preview, with the panel's content built when first asked for.
    TSidePanel* FontSection() { return Built(FFontSection); }
    TFontPreview* FontPreview() { return Built(FFontPreview); }

    // The dialogs of "Aggiungi caratteri…" and of the BMFont export, as the commands show them.
    static std::unique_ptr<QDialog> NewAddCharactersDialog(QWidget* AOwner, std::shared_ptr<ITheme> ATheme);
    static std::unique_ptr<QDialog> NewBmFontExportDialog(QWidget* AOwner, std::shared_ptr<ITheme> ATheme);

private:
    // The panel's header tools and content, built once: the first time the panel is about to
    // show or a control is asked for. The panel's header exists from the start.
    void EnsureWidgets() override;
    // The active document when it is a font, else null.
    TSpriteDocument* FontDocument() const;
    // A font document whose chosen glyph exists.
    bool GlyphChosen() const;
    TFontOps Ops() const;
    // Chooses the glyph the panel shows, remembered with the active document.
    void SetFontCell(int32_t ACell);
    void FontMetricChange();
    void FontAdvanceChange();
    void FontKernChange(QObject* ASender);
    void FontTextChange();
    // The kerning row's caption as wide as its text in the current language; its box takes the rest.
    void FitKernCaption();
    // The panel's notes as high as their lines in the current language.
    void FitInfoLabels();

    int32_t FFontCell = 0;
    TSidePanel* FFontSection = nullptr;
    TFontPreview* FFontPreview = nullptr;
    QLineEdit *FFontText = nullptr, *FFontKernChar = nullptr;
    QSpinBox *FFontBaseline = nullptr, *FFontLineHeight = nullptr, *FFontSpacing = nullptr;
    QSpinBox *FFontSpaceWidth = nullptr, *FFontAdvance = nullptr, *FFontKern = nullptr;
    QCheckBox *FFontMono = nullptr, *FFontAutoAdvance = nullptr;
    QLabel *FFontCharLabel = nullptr, *FFontKernList = nullptr, *FFontWarning = nullptr, *FFontKernCaption = nullptr;
    bool FWidgetsBuilt = false;
    bool FFontUpdating = false;
};

} // namespace qm
