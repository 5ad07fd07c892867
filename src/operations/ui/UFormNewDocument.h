#pragma once
// The dialog in which the user chooses the kind of a new document, its size, the sheet grid,
// the tile template, the font's characters and the starting palette. It creates nothing: the
// caller reads the results after "Crea".

#include <QDialog>

#include <array>
#include <vector>

#include "model/UCoreTypes.h"
#include "model/USheetLayout.h"
#include "operations/UNewDocumentSetup.h"
#include "shell/UTheme.h"
#include "tilegen/UTileTemplates.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace qm {

class TPaletteLibrary;

class TFormNewDocument : public QDialog {
public:
    // ALibrary may be null (no palette items).
    TFormNewDocument(QWidget* AOwner, const IThemePtr& ATheme, const TPaletteLibrary* ALibrary);

    TDocumentKind GetKind() const;
    bool GetIsSheet() const;
    bool GetIsTileset() const;
    bool GetIsFont() const;
    TSheetLayout GetLayout() const;
    int32_t GetDocWidth() const;
    int32_t GetDocHeight() const;
    TTileTemplate GetTileTemplate() const;
    int32_t GetFontBaseline() const;
    std::vector<int32_t> GetFontCodePoints() const;
    int GetPaletteIndex() const;

    TNewDocumentType GetDocumentType() const { return FKind; }
    void SetDocumentType(TNewDocumentType AType);
    void SetIsSheet(bool AValue);
    void SetIsTileset(bool AValue);

private:
    TNewDocumentSetup Setup() const;
    void ApplyTypeDefaults(TNewDocumentType AType);
    void UpdateLayout();

    TThemeTokens FTokens;
    std::array<QPushButton*, 5> FKindButtons{};
    QButtonGroup* FKindGroup = nullptr;
    TNewDocumentType FKind = TNewDocumentType::Static;
    QLabel* FWidthLabel = nullptr;
    QLabel* FHeightLabel = nullptr;
    QSpinBox* FWidth = nullptr;
    QSpinBox* FHeight = nullptr;
    QWidget* FSheetPanel = nullptr;
    QWidget* FTemplateRow = nullptr;
    QComboBox* FTemplate = nullptr;
    QWidget* FFontRow = nullptr;
    QSpinBox* FBaseline = nullptr;
    QComboBox* FCharset = nullptr;
    QLineEdit* FCustomChars = nullptr;
    QWidget* FGridRows = nullptr;
    QSpinBox* FColumns = nullptr;
    QSpinBox* FRows = nullptr;
    QSpinBox* FSpacing = nullptr;
    QSpinBox* FMargin = nullptr;
    QLabel* FSheetInfo = nullptr;
    QWidget* FPaletteRow = nullptr;
    QComboBox* FPalette = nullptr;
    QPushButton* FCreate = nullptr;
    QPushButton* FCancel = nullptr;
    int FFieldLeft = 150;
    bool FLoading = false;
};

} // namespace qm
