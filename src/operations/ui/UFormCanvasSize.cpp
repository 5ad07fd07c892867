/*
 * Three dialogs that each fill their fields from the values passed in and hand back a result
 * through getters, changing no document themselves. The canvas-size dialog pairs two spins with a
 * 3×3 radio grid whose slot index is the anchor. The reference dialog disables its position and
 * scale spins while "fit" is checked, and Image() either fits a copy of the given image or takes
 * the spin values. The directions dialog casts each combo index straight to a settings enum and
 * disables the three dependent combos when the count is the first entry.
 */
#include "operations/ui/UFormCanvasSize.h"

#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/ui/UDialogBuilder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace qm {

namespace {

// Maps -1 (no current item) to 0, so the enum casts in Settings never see a negative value.
int IndexOf(const QComboBox* ACombo)
{
    return std::max(0, ACombo->currentIndex());
}

} // namespace

TFormCanvasSize::TFormCanvasSize(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument)
    : QDialog(AOwner)
{
    TDialogBuilder builder(this, ATheme, Translate("Dimensione del canvas"), 380, 140);
    FWidth = builder.AddSpin(Translate("Larghezza"), 1, 4096, ADocument.Width());
    FWidth->setObjectName("Width");
    FHeight = builder.AddSpin(Translate("Altezza"), 1, 4096, ADocument.Height());
    FHeight->setObjectName("Height");
    builder.AddLabel(Translate("Ancoraggio"), true);
    auto* group = new QButtonGroup(this);
    group->setObjectName("anchor");
    const int top = RoundHalfEven(builder.Y());
    // Buttons run row by row: column i % 3 at 28 px steps and row i / 3 at 26 px steps, so i = 5
    // sits at x 212, y top + 26. Anchor() casts the slot index to TCanvasAnchor, so this order
    // must follow that enum's order.
    for (int i = 0; i < 9; ++i) {
        auto* radio = new QRadioButton(this);
        radio->setGeometry(156 + 28 * (i % 3), top + 26 * (i / 3), 24, 24);
        radio->setObjectName(QString("Anchor%1").arg(i));
        group->addButton(radio, i);
        FAnchors[static_cast<size_t>(i)] = radio;
    }
    // Slot 4 is the middle of the grid, checked by default.
    FAnchors[4]->setChecked(true);
    // Room for the three rows of 26 px (78) plus 8.
    builder.Gap(86);
    // The note is added only for animation documents.
    if (ADocument.Kind() == TDocumentKind::Animation) {
        QLabel* note = builder.AddLabel(Translate("Vale per tutti i frame dell'animazione."), true);
        note->setObjectName("AnimationNote");
        note->setFixedWidth(348);
        builder.Gap(24);
    }
    builder.Finish("OK");
}

int32_t TFormCanvasSize::NewWidth() const { return FWidth->value(); }
int32_t TFormCanvasSize::NewHeight() const { return FHeight->value(); }

TCanvasAnchor TFormCanvasSize::Anchor() const
{
    for (size_t i = 0; i < FAnchors.size(); ++i)
        if (FAnchors[i]->isChecked()) return static_cast<TCanvasAnchor>(i);
    return TCanvasAnchor::Center;
}

TFormReference::TFormReference(QWidget* AOwner, const IThemePtr& ATheme, const TReferenceImage& AImage,
                               int32_t ACanvasWidth, int32_t ACanvasHeight)
    : QDialog(AOwner), FImage(AImage), FCanvasWidth(ACanvasWidth), FCanvasHeight(ACanvasHeight)
{
    TDialogBuilder builder(this, ATheme, Translate("Posizione e scala del riferimento"), 380, 140);
    FX = builder.AddSpin("X", -16384, 16384, AImage.X);
    FX->setObjectName("X");
    FY = builder.AddSpin("Y", -16384, 16384, AImage.Y);
    FY->setObjectName("Y");
    FScale = builder.AddSpin(Translate("Scala (%)"), 1, 1600, AImage.Scale);
    FScale->setObjectName("Scale");
    FFit = builder.AddCheck(Translate("Adatta alla tela"), false);
    FFit->setObjectName("Fit");
    builder.AddNote(Translate("L'immagine è solo una guida: non entra negli export."));
    builder.Gap(32);
    builder.Finish("OK");
    // Fitted to the canvas, the image takes its own place and scale.
    const auto follow = [this](bool AFit) {
        const std::string why = TranslateFmt("Si attiva togliendo %s", Translate("Adatta alla tela"));
        for (QSpinBox* field : {FX, FY, FScale}) SetEnabledBy(field, !AFit, why);
    };
    connect(FFit, &QCheckBox::toggled, this, follow);
    follow(FFit->isChecked());
}

TReferenceImage TFormReference::Image() const
{
    // Starts from the image passed in, so anything the dialog does not edit comes back unchanged.
    TReferenceImage image = FImage;
    if (FFit->isChecked()) {
        // When fitting, the X, Y and Scale spin values are ignored.
        image.FitTo(FCanvasWidth, FCanvasHeight);
    } else {
        image.X = FX->value();
        image.Y = FY->value();
        image.Scale = FScale->value();
    }
    return image;
}

TFormDirections::TFormDirections(QWidget* AOwner, const IThemePtr& ATheme, const TDirectionSettings& ASettings)
    : QDialog(AOwner)
{
    TDialogBuilder builder(this, ATheme, Translate("Direzioni"), 460, 170);
    // Settings casts each combo index straight to its enum, so the entries in each combo must
    // follow that enum's order.
    FCount = builder.AddCombo(Translate("Direzioni"),
                              {Translate("Nessuna"), Translate("4 (sud, est, nord, ovest)"), "8"},
                              static_cast<int>(ASettings.Count));
    FCount->setObjectName("Count");
    FSide = builder.AddCombo(Translate("Lato disegnato"),
                             {Translate("Destra (ovest specchiato)"), Translate("Sinistra (est specchiato)")},
                             static_cast<int>(ASettings.DrawnSide));
    FSide->setObjectName("Side");
    FMirrors = builder.AddCombo(Translate("Specchiate negli export"),
                                {Translate("Come frame ribaltati"), Translate("Solo i nomi (il gioco ribalta)")},
                                static_cast<int>(ASettings.Mirrors));
    FMirrors->setObjectName("Mirrors");
    FNaming = builder.AddCombo(Translate("Nomi dei tag"),
                               {Translate("Bussola: cammina_se"), Translate("Parole: cammina_down_right"),
                                Translate("Numeri: cammina_7")},
                               static_cast<int>(ASettings.Naming));
    FNaming->setObjectName("Naming");
    QLabel* note =
        builder.AddLabel(Translate("Un'animazione è un nome; ogni direzione è un tag con quel nome e un orientamento."), true);
    note->setFixedSize(428, 40);
    note->setWordWrap(true);
    builder.Gap(48);
    builder.Finish("OK");
    // Without directions there is no side, mirror or tag name to choose.
    const auto follow = [this] {
        const std::string why = TranslateFmt("Si attiva con %s diverso da %s", Translate("Direzioni"), Translate("Nessuna"));
        // Index 0 is "Nessuna", the entry with no directions.
        for (QComboBox* combo : {FSide, FMirrors, FNaming}) SetEnabledBy(combo, FCount->currentIndex() > 0, why);
    };
    connect(FCount, &QComboBox::currentIndexChanged, this, follow);
    follow();
}

TDirectionSettings TFormDirections::Settings() const
{
    TDirectionSettings settings;
    settings.Count = static_cast<TDirectionCount>(IndexOf(FCount));
    settings.DrawnSide = static_cast<TDrawnSide>(IndexOf(FSide));
    settings.Mirrors = static_cast<TMirrorMode>(IndexOf(FMirrors));
    settings.Naming = static_cast<TDirectionNaming>(IndexOf(FNaming));
    return settings;
}

} // namespace qm
