#pragma once
// The stamp windows: the dialog that keeps the selection as a stamp, and the browser of the
// stamps folder (use, rename, delete, open the folder).

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "algorithms/URgbaImage.h"
#include "operations/UStampLibrary.h"
#include "shell/UTheme.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace qm {

class TSpriteDocument;
class TStampThumbnail;

class TFormStampCreate : public QDialog {
public:
    TFormStampCreate(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument, int32_t AFrame,
                     int32_t ALayer, bool AAllLayers, const std::string& ASuggestedName);

    // The edited name, sanitised.
    std::string StampName() const;
    bool AllLayers() const;
    const TRgbaImage& Image() const { return FImage; }

private:
    void RefreshPreview();

    const TSpriteDocument& FDocument;
    int32_t FFrame;
    int32_t FLayer;
    QLineEdit* FName = nullptr;
    QCheckBox* FAll = nullptr;
    TStampThumbnail* FThumb = nullptr;
    QLabel* FInfo = nullptr;
    TRgbaImage FImage;
};

class TFormStamps : public QDialog {
public:
    TFormStamps(QWidget* AOwner, const IThemePtr& ATheme, const std::string& AFolder);

    std::string SelectedName() const;
    std::string SelectedFile() const;
    int SelectedIndex() const { return FSelected; }
    const std::vector<TStampThumbnail*>& Thumbs() const { return FThumbs; }
    void Select(int AIndex);

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void LoadStamps(const std::string& ASelectName);
    void PlaceControls();
    void LayoutTiles();
    void UseClick();
    void RenameClick();
    void DeleteClick();
    void OpenFolderClick();
    void ShowError(const std::string& AMessage);

    IThemePtr FTheme;
    std::string FFolder;
    std::vector<TStampInfo> FStamps;
    std::vector<TStampThumbnail*> FThumbs;
    int FSelected = -1;
    QScrollArea* FScroll = nullptr;
    QWidget* FTiles = nullptr;
    QLabel* FEmpty = nullptr;
    QWidget* FBar = nullptr;
    QPushButton* FOpen = nullptr;
    QPushButton* FUse = nullptr;
    QPushButton* FRename = nullptr;
    QPushButton* FDelete = nullptr;
    QPushButton* FCancel = nullptr;
};

// Shows a file in the desktop's file manager (a folder is opened): the FileManager1 ShowItems
// call, falling back to opening the file's folder. Never a shell command. False when nothing
// could be opened.
bool RevealStampPath(const std::string& APath);
// Replaces the desktop while set (tests watch what would be revealed); empty restores it.
void SetStampRevealer(std::function<bool(const std::string&)> ARevealer);

} // namespace qm
