/*
 * Provides two dialogs built around a stamps folder, plus a hook that can replace how a path is
 * shown on the desktop. TFormStampCreate captures a frame and layer of the document into an image
 * with CaptureStampImage and shows it in a thumbnail with its size. It captures again whenever the
 * all-layers check changes, and callers read StampName, AllLayers and Image once it closes.
 * TFormStamps lists the folder through ListStamps and makes one TStampThumbnail per entry inside a
 * scroll area. It keeps FSelected in step with which tile is highlighted and with whether Use,
 * Rename and Delete are enabled. Rename and delete change the folder and then call LoadStamps,
 * which rebuilds FStamps and FThumbs together, and every resize recomputes the layout from the
 * dialog's width.
 */
#include "operations/ui/UFormStamps.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"
#include "operations/ui/UOpsWidgets.h"
#include "operations/ui/UStampThumbnail.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFormChoice.h"
#include "shell/ui/URetireWidget.h"
#include "shell/ui/UShellOpen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

namespace qm {

namespace {

// A function-local static, so the hook exists on first use wherever it is called from; it stays
// empty until SetStampRevealer stores one.
std::function<bool(const std::string&)>& Revealer()
{
    static std::function<bool(const std::string&)> revealer;
    return revealer;
}

} // namespace

bool RevealStampPath(const std::string& APath)
{
    // A set hook takes every request and its result is returned unchanged; the desktop is not
    // touched at all then.
    if (Revealer()) return Revealer()(APath);
    std::error_code error;
    // With an error_code this overload does not throw; a path that cannot be checked counts as not
    // a directory and goes to RevealInExplorer.
    if (std::filesystem::is_directory(APath, error)) return OpenFolder(APath);
    return RevealInExplorer(APath);
}

void SetStampRevealer(std::function<bool(const std::string&)> ARevealer)
{
    // Moving an empty function in restores the desktop behaviour, because the test at the top of
    // RevealStampPath then fails.
    Revealer() = std::move(ARevealer);
}

TFormStampCreate::TFormStampCreate(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                                   int32_t AFrame, int32_t ALayer, bool AAllLayers, const std::string& ASuggestedName)
    : QDialog(AOwner), FDocument(ADocument), FFrame(AFrame), FLayer(ALayer)
{
    // The rows are laid out top to bottom. The 160-pixel thumbnail is centred at x = (420 - 160) /
    // 2 = 130, and the Gap calls of 164 and 28 leave room for the thumbnail and the 20-high size
    // label, both placed by hand at builder.Y().
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    constexpr int kWidth = 420;
    TDialogBuilder builder(this, ATheme, Translate("Crea timbro personalizzato"), kWidth, 120);
    FThumb = new TStampThumbnail(this);
    FThumb->setObjectName("Thumb");
    FThumb->SetTheme(ATheme);
    // The preview only displays the image; with hit testing off, its clicks reach neither OnClick
    // nor OnDblClick.
    FThumb->SetHitTest(false);
    FThumb->setGeometry((kWidth - 160) / 2, RoundHalfEven(builder.Y()), 160, 160);
    builder.Gap(164);
    FInfo = MakeLabel(this, "", QRect(16, RoundHalfEven(builder.Y()), kWidth - 32, 20), tokens, true);
    FInfo->setObjectName("Info");
    builder.Gap(28);
    FName = builder.AddEdit(Translate("Nome"), ASuggestedName);
    FName->setObjectName("Name");
    FAll = builder.AddCheck(Translate("Da tutti i livelli visibili"), AAllLayers);
    FAll->setObjectName("All");
    FAll->setToolTip(QString::fromStdString(
        Translate("Senza: solo il livello attivo. Con: in ogni pixel il livello visibile più in alto.")));
    builder.Finish("Salva");
    // The set of layers taken changes the image, so toggling the check must capture again.
    connect(FAll, &QCheckBox::toggled, this, [this] { RefreshPreview(); });
    // Called once after Finish so the dialog opens with the image and size already shown; FAll
    // must exist by now because RefreshPreview reads it.
    RefreshPreview();
}

void TFormStampCreate::RefreshPreview()
{
    try {
        FImage = CaptureStampImage(FDocument, FFrame, FLayer, FAll->isChecked());
        FInfo->setText(QString::fromStdString(TranslateFmt("%d × %d pixel", FImage.Width, FImage.Height)));
    } catch (const ESpriteError& e) {
        // On an ESpriteError the image becomes an empty one and the error text replaces the size
        // line. SetImage then drops the bitmap because the size is under 1×1, and callers reading
        // Image() get that empty image.
        FImage = TRgbaImage();
        FInfo->setText(QString::fromStdString(e.what()));
    }
    FThumb->SetImage(FImage);
}

// Sanitised on each call from the edit's current text, so it matches what the field holds at that
// moment.
std::string TFormStampCreate::StampName() const { return SanitizeStampName(FName->text().toStdString()); }
bool TFormStampCreate::AllLayers() const { return FAll->isChecked(); }

TFormStamps::TFormStamps(QWidget* AOwner, const IThemePtr& ATheme, const std::string& AFolder)
    : QDialog(AOwner), FTheme(ATheme), FFolder(AFolder)
{
    // The browser is a scroll area whose Tiles child is sized by hand, with the empty-state label
    // inside it and a button bar below. The order matters: the bar's buttons are created by the
    // first LoadStamps, and both the width loop and PlaceControls need them.
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    setWindowTitle(QString::fromStdString(Translate("Timbri personalizzati")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setObjectName("Stamps");
    // The selector names the dialog's own object, so only the dialog takes the app background and
    // its children keep their own colours.
    setStyleSheet("QDialog#Stamps { background-color: " + QColor::fromRgba(tokens.Colors.BgApp).name() + "; }");
    setMinimumSize(420, 320);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName("Scroll");
    // There is no horizontal scroll bar; LayoutTiles instead fits the number of columns to the
    // width.
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setWidgetResizable(false);
    FTiles = new QWidget;
    FTiles->setObjectName("Tiles");
    FTiles->setAutoFillBackground(false);
    FScroll->setWidget(FTiles);
    FScroll->viewport()->setAutoFillBackground(false);
    FEmpty = MakeLabel(FTiles,
                       Translate("Nessun timbro salvato.") + " " +
                           Translate("Seleziona una parte del disegno e scegli Modifica → Timbri → Crea timbro personalizzato."),
                       QRect(0, 0, 100, 80), tokens, true);
    FEmpty->setObjectName("Empty");
    FEmpty->setWordWrap(true);
    FEmpty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An empty name makes LoadStamps select the first stamp, if there is one.
    LoadStamps({});
    // Never narrower than the buttons on the left and those on the right need side by side,
    // however long their captions are in the language shown: the margins of 16, three gaps of 8
    // inside the groups and 4 between them.
    int bar = 16 + 3 * 8 + 4 + 16;
    // Example: with buttons of 140, 104, 104, 104 and 104 pixels, bar = 60 + 556 = 616. That is
    // the default width, so at the default captions the dialog opens exactly as wide as its
    // buttons need.
    for (QPushButton* b : {FOpen, FRename, FDelete, FCancel, FUse}) bar += b->width();
    setMinimumWidth(std::max(420, bar));
    resize(std::max(616, bar), 480);
    PlaceControls();
}

void TFormStamps::LoadStamps(const std::string& ASelectName)
{
    // The old tiles are handed to RetireWidget before the list is refilled. Each reload builds new
    // thumbnails whose click handlers capture their new index, so no handler points at an old
    // position.
    for (TStampThumbnail* thumb : FThumbs) RetireWidget(thumb);
    FThumbs.clear();
    std::string listError;
    // Any text ListStamps writes to listError is shown below in place of the usual empty-state
    // message.
    FStamps = ListStamps(FFolder, &listError);
    for (size_t i = 0; i < FStamps.size(); ++i) {
        const TStampInfo& stamp = FStamps[i];
        auto* thumb = new TStampThumbnail(FTiles);
        thumb->SetTheme(FTheme);
        thumb->SetCaption(stamp.Name);
        thumb->setToolTip(QString::fromStdString(stamp.Name));
        const int index = static_cast<int>(i);
        thumb->OnClick = [this, index] { Select(index); };
        // A double click selects first, so the UseClick that follows sees a valid FSelected and
        // accepts the dialog.
        thumb->OnDblClick = [this, index] {
            Select(index);
            UseClick();
        };
        // A stamp that fails to load still gets a tile, with no picture and the error in its
        // tooltip, so FThumbs and FStamps stay matched index for index.
        try {
            thumb->SetImage(LoadStamp(stamp.FileName));
        } catch (const ESpriteError& e) {
            thumb->setToolTip(QString::fromStdString(stamp.Name + ": " + e.what()));
        }
        thumb->show();
        FThumbs.push_back(thumb);
    }
    // A folder that cannot be read says so instead of looking empty.
    FEmpty->setText(QString::fromStdString(
        !listError.empty() ? listError
                           : Translate("Nessun timbro salvato.") + " " +
                                 Translate("Seleziona una parte del disegno e scegli Modifica → Timbri → Crea timbro personalizzato.")));
    FEmpty->setVisible(FStamps.empty());
    // The bar and its buttons are created only on the first call; later reloads reuse them and
    // their connections.
    if (!FBar) {
        FBar = new QWidget(this);
        FBar->setObjectName("Bar");
        const auto button = [this](const char* AText, int AWidth, const char* AName) {
            auto* b = new QPushButton(QString::fromStdString(Translate(AText)), FBar);
            b->setObjectName(AName);
            b->setAutoDefault(false);
            b->resize(WidthForText(b, AWidth), 28);  // the given width, or as a translation needs
            return b;
        };
        FOpen = button("Apri la cartella", 140, "Open");
        FRename = button("Rinomina…", 104, "Rename");
        FDelete = button("Elimina", 104, "Delete");
        FCancel = button("Annulla", 104, "Cancel");
        FUse = button("Usa", 104, "Use");
        // Use is the default button, so Enter in the dialog goes to UseClick.
        FUse->setDefault(true);
        connect(FOpen, &QPushButton::clicked, this, [this] { OpenFolderClick(); });
        connect(FRename, &QPushButton::clicked, this, [this] { RenameClick(); });
        connect(FDelete, &QPushButton::clicked, this, [this] { DeleteClick(); });
        connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(FUse, &QPushButton::clicked, this, [this] { UseClick(); });
    }
    // After a reload, the stamp whose name matches ASelectName under SameTextAscii is selected,
    // wherever ListStamps now places it. Otherwise the first stamp is selected, or -1 when the
    // list is empty, which disables Use, Rename and Delete through Select.
    int select = FStamps.empty() ? -1 : 0;
    for (size_t i = 0; i < FStamps.size(); ++i)
        if (!ASelectName.empty() && SameTextAscii(FStamps[i].Name, ASelectName)) {
            select = static_cast<int>(i);
            break;
        }
    Select(select);
    // Places the new tiles at once; otherwise they would keep their default geometry until the
    // next resize.
    LayoutTiles();
}

void TFormStamps::resizeEvent(QResizeEvent* AEvent)
{
    QDialog::resizeEvent(AEvent);
    PlaceControls();
}

// The scroll area is inset 16 on three sides and leaves 8 + 52 at the bottom for a gap and the
// bar. Example at 616 wide with the default buttons: Open sits at 16, Rename at 164 and Delete at
// 276, ending at 380. Use sits at 616 - 16 - 104 = 496 and Cancel at 384, which leaves the 4-pixel
// gap counted in the minimum width.
void TFormStamps::PlaceControls()
{
    const int w = width(), h = height();
    // max(0, …) keeps the size from going negative when the dialog is smaller than its margins.
    FScroll->setGeometry(16, 16, std::max(0, w - 32), std::max(0, h - 16 - 8 - 52));
    FBar->setGeometry(0, h - 52, w, 52);
    int x = 12 + 4;
    for (QPushButton* b : {FOpen, FRename, FDelete}) {
        b->move(x, 8);
        x += b->width() + 8;
    }
    FUse->move(w - 12 - 4 - FUse->width(), 8);
    FCancel->move(FUse->x() - 8 - FCancel->width(), 8);
    LayoutTiles();
}

// Tiles are 104×122 cells on a 112×130 pitch. The tiles widget is 16 narrower than the scroll
// area, and the +8 lets the last column drop its trailing gap. Example: a 584-wide area gives
// trunc(576 / 112) = 5 columns, and there is always at least 1.
void TFormStamps::LayoutTiles()
{
    const int scrollWidth = FScroll->width();
    const int columns = std::max(1, static_cast<int>(std::trunc((scrollWidth - 16 + 8) / 112.0)));
    for (size_t i = 0; i < FThumbs.size(); ++i) {
        const int index = static_cast<int>(i);
        FThumbs[i]->setGeometry(112 * (index % columns), 130 * (index / columns), 104, 122);
    }
    FEmpty->setGeometry(0, 0, std::max(100, scrollWidth - 16), 80);
    // Rows are rounded up, so 7 stamps in 5 columns make 2 rows and a 260-high widget; the minimum
    // of 80 keeps the empty-state label inside.
    const int rows = (static_cast<int>(FThumbs.size()) + columns - 1) / columns;
    FTiles->resize(std::max(100, scrollWidth - 16), std::max(80, rows * 130));
}

// An index of -1, or one past the list, highlights no tile; the three buttons that act on a
// selection are enabled exactly when AIndex >= 0.
void TFormStamps::Select(int AIndex)
{
    FSelected = AIndex;
    for (size_t i = 0; i < FThumbs.size(); ++i) FThumbs[i]->SetSelected(static_cast<int>(i) == AIndex);
    for (QPushButton* b : {FUse, FRename, FDelete}) b->setEnabled(AIndex >= 0);
}

std::string TFormStamps::SelectedName() const
{
    // The bounds check turns -1, or an index past the list, into an empty string instead of a read
    // out of range.
    return FSelected >= 0 && FSelected < static_cast<int>(FStamps.size()) ? FStamps[static_cast<size_t>(FSelected)].Name
                                                                          : std::string();
}

std::string TFormStamps::SelectedFile() const
{
    return FSelected >= 0 && FSelected < static_cast<int>(FStamps.size())
               ? FStamps[static_cast<size_t>(FSelected)].FileName
               : std::string();
}

void TFormStamps::UseClick()
{
    // Accepting with nothing selected is ignored, so an Accepted result reached through this
    // method always comes with FSelected >= 0.
    if (FSelected >= 0) accept();
}

void TFormStamps::ShowError(const std::string& AMessage)
{
    QMessageBox box(QMessageBox::Critical, windowTitle(), QString::fromStdString(AMessage), QMessageBox::Ok, this);
    box.exec();
}

// The new name is read before form.reset(), because the edit belongs to that form. The prompt is
// destroyed before the rename so any error box appears without it behind. A failed rename leaves
// the list untouched; a successful one reloads and selects the stamp by its new name.
void TFormStamps::RenameClick()
{
    if (FSelected < 0) return;
    const std::string oldName = SelectedName();
    auto form = std::make_unique<QDialog>(this);
    TDialogBuilder builder(form.get(), FTheme, Translate("Rinomina il timbro"), 380, 90);
    QLineEdit* edit = builder.AddEdit(Translate("Nome"), oldName);
    edit->setObjectName("Name");
    builder.Finish("Rinomina");
    if (form->exec() != QDialog::Accepted) return;
    const std::string newName = SanitizeStampName(edit->text().toStdString());
    form.reset();
    try {
        RenameStamp(FFolder, oldName, newName);
    } catch (const ESpriteError& e) {
        ShowError(e.what());
        return;
    }
    LoadStamps(newName);
}

void TFormStamps::DeleteClick()
{
    if (FSelected < 0) return;
    const std::string name = SelectedName();
    if (!ShowConfirm(this, FTheme, Translate("Elimina il timbro"),
                     TranslateFmt("Eliminare il timbro \"%s\"? Il file si cancella e non si può recuperare.", name),
                     Translate("Elimina"), Translate("Annulla"), true))
        return;
    // The list is reloaded whether DeleteStamp threw or not, so the tiles follow what the folder
    // now holds; the selection falls back to the first stamp.
    try {
        DeleteStamp(FFolder, name);
    } catch (const ESpriteError& e) {
        ShowError(e.what());
    }
    LoadStamps({});
}

void TFormStamps::OpenFolderClick()
{
    std::error_code error;
    // The folder is created first so there is something to open before any stamp has been saved; a
    // failure here is ignored through the error_code. With a stamp selected its file is revealed
    // instead, and the result of the reveal is discarded.
    std::filesystem::create_directories(FFolder, error);
    RevealStampPath(FSelected >= 0 ? SelectedFile() : FFolder);
}

} // namespace qm
