/*
 * Runs an effect's options dialog: a left column of controls built from the effect's parameters,
 * and a preview on the right rendered on a worker thread from a copy of the document. Every option
 * change cancels the current render, disables Applica and restarts a 120 ms single-shot timer;
 * RenderPreview posts a job whose result comes back through DeliverPreview to PreviewDelivered,
 * which drops stale generations and enables Applica only for a preview without error. Location
 * parameters have no control: they appear as handles over the preview and are dragged with the
 * mouse. GetSettings reads every control back into normalized settings.
 */
#include "mainwindow/UFormEffect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "effects/UEffectOps.h"
#include "effects/ui/UPreviewWorker.h"
#include "files/UProjectFile.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "operations/ui/UFormColorEdit.h"
#include "shell/UThemeStyle.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UDialogBuilder.h"

namespace qm {

namespace {

// A combo whose longest item does not fit its value column grows to the left, up to the end of its
// row's caption, so that its closed state shows the chosen item whole.
void FitComboToItems(QComboBox* ACombo)
{
    // Without a parent there is no row caption to measure against, so the combo keeps its builder
    // geometry.
    if (!ACombo || !ACombo->parentWidget()) return;
    ACombo->ensurePolished();
    const QFontMetrics metrics(ACombo->font());
    int needed = 0;
    for (int i = 0; i < ACombo->count(); ++i) needed = std::max(needed, TextWidthCeil(metrics, ACombo->itemText(i)));
    needed += 44;  // frame, padding and the drop-down arrow
    QRect box = ACombo->geometry();
    // The combo only grows: when its widest item already fits, nothing changes.
    if (needed <= box.width()) return;
    int left = 0;
    for (const QLabel* label : ACombo->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect caption = label->geometry();
        // A label counts as this row's caption when its centre lies within 6 pixels vertically of
        // the combo's centre and it starts left of the combo.
        if (std::abs(caption.center().y() - box.center().y()) > 6 || caption.left() >= box.left()) continue;
        label->ensurePolished();
        left = std::max(left, caption.left() + TextWidthCeil(QFontMetrics(label->font()), label->text()) + 8);
    }
    // The left edge moves out to fit the widest item but never past the caption text plus 8
    // pixels: right edge 423 and needed 200 ask for left 224, yet a caption text ending at 300
    // stops it at 308.
    box.setLeft(std::max(left, box.right() + 1 - needed));
    ACombo->setGeometry(box);
}

} // namespace

// The preview area: paints and takes the mouse through the dialog.
class TEffectPreviewBox : public QWidget {
public:
    TEffectPreviewBox(TFormEffect* AForm, QWidget* AParent) : QWidget(AParent), FForm(AForm)
    {
        setObjectName("EffectPreview");
        // Without tracking, move events come only while a button is held, so BoxMouseMove runs
        // only during a press.
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FForm->BoxPaint(painter);
    }
    void mousePressEvent(QMouseEvent* AEvent) override
    {
        // Every press is passed on; BoxMouseDown itself ignores any button but the left one.
        FForm->BoxMouseDown(AEvent->position(), AEvent->button() == Qt::LeftButton);
    }
    void mouseMoveEvent(QMouseEvent* AEvent) override { FForm->BoxMouseMove(AEvent->position()); }
    void mouseReleaseEvent(QMouseEvent*) override { FForm->BoxMouseUp(); }

private:
    TFormEffect* FForm;
};

namespace {

// The options column's width; the preview column starts at this x.
constexpr int kLeftWidth = 440;
constexpr int kLabelWidth = 190;
constexpr int kClientWidth = 900;
// The height limit handed to ScrollDialogColumn in LimitHeight.
constexpr int kMaxHeight = 680;

QColor ToQColor(TAlphaColor AColor, double AOpacity = 1.0)
{
    QColor color = QColor::fromRgba(AColor);
    // The opacity multiplies the colour's own alpha: a colour at half alpha drawn at 0.4 ends at
    // 0.2.
    color.setAlphaF(color.alphaF() * static_cast<float>(AOpacity));
    return color;
}

// Order is kept, so a combo's item index still equals the parameter value it stands for.
std::vector<std::string> TranslatedList(const std::vector<std::string>& AItems)
{
    std::vector<std::string> items;
    for (const std::string& item : AItems) items.push_back(Translate(item));
    return items;
}

} // namespace

// FRows decides which optional rows exist (frames, per frame, scope, follow, play, swap) from the
// effect and the document's frame count; each widget left out stays null and later code checks for
// that.
TFormEffect::TFormEffect(QWidget* AOwner, const IThemePtr& ATheme, const TSpriteDocument& ADocument,
                         const TEffect& AEffect, const TEffectSettings& ASettings, int32_t ALayer, int32_t AFrame,
                         bool AEditing)
    : QDialog(AOwner), FTheme(ATheme), FDocument(ADocument), FEffect(AEffect), FLayer(ALayer), FFrame(AFrame),
      FParams(AEffect.Params()), FRows(EffectDialogRowsFor(AEffect, ADocument.FrameCount()))
{
    setObjectName("FormEffect");
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    const size_t count = FParams.size();
    // Each per-parameter vector is sized to the parameter count, so one index serves them all;
    // only the entries matching a parameter's kind are used.
    FControls.assign(count, nullptr);
    FButtons.assign(count, nullptr);
    FColors.assign(count, 0);
    FPoints.assign(count, UnsetEffectPoint);
    FResolved.assign(count, TPoint{});

    // The preview reads a copy of its own, showing what the document shows.
    FCopy = CloneDocumentAsShown(ADocument);
    // Closing never waits for a render: every job owns what it reads.
    FWorker = std::make_unique<TPreviewWorker>(TPreviewWorkerEnd::Retire);

    const std::string title = AEditing ? TranslateFmt("Modifica l'effetto: %s", EffectCaption(AEffect))
                                       : TranslateFmt("Effetto: %s", EffectCaption(AEffect));
    TDialogBuilder builder(this, FTheme, title, kLeftWidth, kLabelWidth);
    std::vector<QCheckBox*> wide;
    for (size_t i = 0; i < count; ++i) {
        const TEffectParam& param = FParams[i];
        const std::string caption = Translate(param.Caption);
        switch (param.Kind) {
        case TEffectParamKind::Int:
            FControls[i] = builder.AddSpin(caption, param.Min, param.Max, param.DefaultValue);
            break;
        case TEffectParamKind::Bool:
            FControls[i] = builder.AddCheck(caption, param.DefaultValue != 0);
            break;
        case TEffectParamKind::Choice:
            FControls[i] = builder.AddCombo(caption, TranslatedList(param.Choices), param.DefaultValue);
            break;
        // A colour has no input control: a swatch frame placed beside the caption stands in
        // FControls, and a separate button opens the colour editor.
        case TEffectParamKind::Color: {
            builder.AddLabel(caption, true);
            const int y = static_cast<int>(builder.Y());
            auto* swatch = new QFrame(this);
            swatch->setObjectName("Swatch");
            swatch->setGeometry(206, y + 2, 40, 20);
            // The swatch takes no mouse input of its own; only the button beside it reacts.
            swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
            FControls[i] = swatch;
            auto* button = new QPushButton(QString::fromStdString(Translate("Scegli…")), this);
            button->setGeometry(254, y, 110, 24);
            button->setAutoDefault(false);
            const int32_t index = static_cast<int32_t>(i);
            connect(button, &QPushButton::clicked, this, [this, index] { ColorButtonClick(index); });
            FButtons[i] = button;
            FColors[i] = param.DefaultColor;
            FillSwatch(index);
            // The swatch and button were placed outside the builder, so its cursor is moved past
            // their row by hand.
            builder.Gap(32);
            break;
        }
        // Location parameters get no control; they are edited as points on the preview, so their
        // FControls entry stays null.
        case TEffectParamKind::Location:
            break;
        }
    }
    builder.Gap(4);
    if (FRows.Frames) {
        // Between 2 and 64 frames when the effect makes frames.
        FFrames = builder.AddSpin(Translate("Frame"), 2, 64, AEffect.DefaultFrames());
        FDuration = builder.AddSpin(Translate("Durata di un frame (ms)"), 10, 10000, AEffect.DefaultDuration());
        FMode = builder.AddCombo(Translate("Frame dell'effetto"),
                                 {Translate("Frame nuovi dopo quello attivo"), Translate("Sui frame esistenti")}, 0);
        FitComboToItems(FMode);
    }
    if (FRows.PerFrame) {
        FPerFrame = builder.AddCheck(Translate("Su ogni frame"), false);
        wide.push_back(FPerFrame);
        if (FRows.Scope) {
            FScope = builder.AddCombo(Translate("Frame"),
                                      {Translate("Del tag del frame attivo"), Translate("Tutti"),
                                       Translate("Selezionati nella striscia")},
                                      0);
            FitComboToItems(FScope);
        }
        if (FRows.Follow) {
            FFollow = builder.AddCheck(Translate("I punti seguono la forma"), false);
            wide.push_back(FFollow);
        }
    }
    FSeed = builder.AddSpin(Translate("Seme"), 1, 99999, 1);
    auto* newSeed = new QPushButton(QString::fromStdString(Translate("Nuovo seme")), this);
    newSeed->setAutoDefault(false);
    connect(newSeed, &QPushButton::clicked, this, [this] { NewSeedClick(); });
    FAllLayers = builder.AddCheck(Translate("Forma da tutti i livelli visibili"), false);
    FExisting = builder.AddCheck(Translate("Usa solo i colori della palette"), false);
    FInside = builder.AddCheck(Translate("Disegna solo dentro la selezione"), false);
    wide.insert(wide.end(), {FAllLayers, FExisting, FInside});
    // These check boxes are stretched across the column, from x 16 and 408 wide, keeping the y the
    // builder gave them.
    for (QCheckBox* check : wide) check->setGeometry(16, check->y(), 408, 24);
    // The left column is padded to at least 440 pixels tall, so the dialog, and the preview whose
    // height follows it, keep a minimum size even for an effect with few options.
    if (builder.Y() < 440) builder.Gap(440 - builder.Y());
    setFixedWidth(kClientWidth);

    auto* caption = new QLabel(QString::fromStdString(Translate("Anteprima")), this);
    caption->setGeometry(440, 16, 200, 24);
    if (FRows.Play) {
        FPlay = new QPushButton(QString::fromStdString(Translate("Pausa")), this);
        FPlay->setGeometry(784, 16, 100, 24);
        FPlay->setAutoDefault(false);
        connect(FPlay, &QPushButton::clicked, this, [this] { PlayClick(); });
        FFrameLabel = new QLabel(this);
        FFrameLabel->setGeometry(656, 16, 120, 24);
        FFrameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SetTextColor(FFrameLabel, tokens.Colors.TextMuted);
    }
    FBox = new TEffectPreviewBox(this, this);
    if (FRows.Swap) {
        FSwap = new QPushButton(QString::fromStdString(Translate("Scambia i punti")), this);
        // 110 wide, or as wide as a translation needs.
        FSwap->setGeometry(560, 16, WidthForText(FSwap, 110), 24);
        FSwap->setAutoDefault(false);
        connect(FSwap, &QPushButton::clicked, this, [this] { SwapClick(); });
    }
    FInfo = new QLabel(this);
    FInfo->setObjectName("EffectInfo");
    FInfo->setWordWrap(true);
    FInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(FInfo, tokens.Colors.TextMuted);

    builder.Finish("Applica");
    // Beside the seed, ending where it always has, at the preview's margin.
    PlaceBesideSpin(FSeed, newSeed, 110, 434);
    LimitHeight();
    // The preview's geometry waits until after LimitHeight because its height is the final dialog
    // height less 148 pixels for what sits above and below it.
    FBox->setGeometry(440, 48, 444, height() - 148);
    FInfo->setGeometry(440, FBox->geometry().bottom() + 1 + 4, 444, 48);
    // OK is found as the dialog's default button; if none is default FOk stays null, and every
    // later enable call checks for that.
    for (auto* button : findChildren<QPushButton*>())
        if (button->isDefault()) FOk = button;

    // Settings load before any change signal is connected, so filling the controls starts no
    // render.
    LoadSettings(AEffect.Normalized(ASettings));
    // When an existing effect is edited, the frame mode stays as it was chosen.
    if (AEditing && FMode) FMode->setEnabled(false);

    const auto changed = [this] { OptionChanged(); };
    const auto watchSpin = [&](QSpinBox* ASpin) {
        if (ASpin) connect(ASpin, &QSpinBox::valueChanged, this, changed);
    };
    const auto watchCheck = [&](QCheckBox* ACheck) {
        if (ACheck) connect(ACheck, &QCheckBox::toggled, this, changed);
    };
    const auto watchCombo = [&](QComboBox* ACombo) {
        if (ACombo) connect(ACombo, &QComboBox::currentIndexChanged, this, changed);
    };
    // A control's kind is found by cast; null entries and swatch frames match none and are
    // skipped.
    for (QWidget* control : FControls) {
        watchSpin(qobject_cast<QSpinBox*>(control));
        watchCheck(qobject_cast<QCheckBox*>(control));
        watchCombo(qobject_cast<QComboBox*>(control));
    }
    for (QSpinBox* spin : {FFrames, FDuration, FSeed}) watchSpin(spin);
    for (QCheckBox* check : {FAllLayers, FExisting, FInside, FPerFrame, FFollow}) watchCheck(check);
    for (QComboBox* combo : {FMode, FScope}) watchCombo(combo);

    // Each change restarts this single-shot timer, so a burst of changes ends in one render 120 ms
    // after the last of them.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(120);
    connect(FTimer, &QTimer::timeout, this, [this] { RenderPreview(); });
    if (FPlay) {
        FPlayTimer = new QTimer(this);
        FPlayTimer->setInterval(100);
        // Playback steps forward once per tick and wraps to the first picture; with one picture or
        // none it stays put.
        connect(FPlayTimer, &QTimer::timeout, this, [this] {
            if (FBitmaps.size() > 1) ShowStep((FShown + 1) % static_cast<int32_t>(FBitmaps.size()));
        });
        FPlayTimer->start();
    }
    // From here on OptionChanged acts; until now the controls were being filled.
    FLoading = false;
    UpdateEnabled();
    // The first preview is requested at once, without waiting for the timer.
    RenderPreview();
}

TFormEffect::~TFormEffect()
{
    // Cancels the render in progress; the job holds the copy it reads.
    FWorker.reset();
}

void TFormEffect::FillSwatch(int32_t AIndex)
{
    QWidget* swatch = FControls[static_cast<size_t>(AIndex)];
    if (!swatch) return;
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    const bool on = swatch->isEnabled();
    // The swatch always shows the colour opaque, and while disabled both fill and border fade to
    // 40%.
    const QColor fill = ToQColor(FColors[static_cast<size_t>(AIndex)] | 0xFF000000u, on ? 1.0 : 0.4);
    const QColor line = ToQColor(tokens.Colors.Line, on ? 1.0 : 0.4);
    const auto css = [](const QColor& AColor) {
        return QString("rgba(%1, %2, %3, %4)").arg(AColor.red()).arg(AColor.green()).arg(AColor.blue()).arg(AColor.alpha());
    };
    swatch->setStyleSheet(
        QString("QFrame#Swatch { background-color: %1; border: 1px solid %2; }").arg(css(fill), css(line)));
}

void TFormEffect::LoadSettings(const TEffectSettings& S)
{
    for (size_t i = 0; i < FParams.size(); ++i) {
        // Missing values fall back to 0, which for a Choice selects the first item.
        const int32_t value = i < S.Values.size() ? S.Values[i] : 0;
        switch (FParams[i].Kind) {
        case TEffectParamKind::Int: static_cast<QSpinBox*>(FControls[i])->setValue(value); break;
        case TEffectParamKind::Bool: static_cast<QCheckBox*>(FControls[i])->setChecked(value != 0); break;
        case TEffectParamKind::Choice: static_cast<QComboBox*>(FControls[i])->setCurrentIndex(value); break;
        case TEffectParamKind::Color:
            FColors[i] = i < S.Colors.size() ? S.Colors[i] : FParams[i].DefaultColor;
            FillSwatch(static_cast<int32_t>(i));
            break;
        case TEffectParamKind::Location:
            FPoints[i] = i < S.Points.size() ? S.Points[i] : UnsetEffectPoint;
            break;
        }
    }
    if (FFrames) {
        FFrames->setValue(S.Frames);
        FDuration->setValue(S.Duration);
        // FDuration and FMode exist exactly when FFrames does, so only FFrames is checked.
        FMode->setCurrentIndex(static_cast<int>(S.FrameMode));
    }
    FSeed->setValue(EffectDialogSeed(S.Seed));
    FAllLayers->setChecked(S.AllLayers);
    FExisting->setChecked(S.ExistingColors);
    FInside->setChecked(S.InsideOnly);
    if (FPerFrame) FPerFrame->setChecked(S.PerFrame);
    if (FScope) FScope->setCurrentIndex(static_cast<int>(S.FrameScope));
    if (FFollow) FFollow->setChecked(S.PointsFollow);
    // The selected frame range has no control: it passes through unchanged into GetSettings.
    FSelectedFrom = S.SelectedFrom;
    FSelectedTo = S.SelectedTo;
}

void TFormEffect::LimitHeight()
{
    ScrollDialogColumn(this, kLeftWidth, 410, kMaxHeight, "EffectRows", {FBox, FInfo});
}

void TFormEffect::UpdateEnabled()
{
    // Checked states of all check boxes are gathered first, since a row's enabling may depend on
    // any of them through EffectParamEnabled.
    std::vector<bool> checked(FParams.size(), false);
    for (size_t i = 0; i < FParams.size(); ++i)
        if (auto* check = qobject_cast<QCheckBox*>(FControls[i])) checked[i] = check->isChecked();
    for (size_t i = 0; i < FParams.size(); ++i) {
        // Rows with no EnabledBy stay enabled; Location rows have no control and are skipped.
        if (FParams[i].EnabledBy.empty() || !FControls[i]) continue;
        const bool on = EffectParamEnabled(FEffect, FParams, static_cast<int32_t>(i), checked);
        // The check box that turns the row on, as the dialog shows it.
        const int32_t by = FEffect.ParamIndex(FParams[i].EnabledBy);
        // An EnabledBy name that matches no parameter still sets the state, with an empty reason.
        const std::string reason = by >= 0 && by < static_cast<int32_t>(FParams.size())
                                       ? TranslateFmt("Si attiva spuntando %s",
                                                      Translate(FParams[static_cast<size_t>(by)].Caption))
                                       : std::string();
        SetEnabledBy(FControls[i], on, reason);
        if (FButtons[i]) SetEnabledBy(FButtons[i], on, reason);
        // FillSwatch reads the swatch's enabled state, so it runs after SetEnabledBy to fade or
        // restore the fill.
        if (FParams[i].Kind == TEffectParamKind::Color) FillSwatch(static_cast<int32_t>(i));
    }
    // Only new frames take the chosen duration: on existing frames each keeps its own, and the
    // preview plays at those.
    const std::string frameMode = Translate("Frame dell'effetto");
    if (FDuration && FMode)
        SetEnabledBy(FDuration, FMode->currentIndex() == static_cast<int>(TEffectFrameMode::NewFrames),
                     EnabledWith(frameMode, Translate("Frame nuovi dopo quello attivo")));
    if (FPerFrame) {
        // Whether the per-frame check, the scope and the follow check are usable depends on the
        // frame mode and on the per-frame check; with no mode row the mode counts as 0.
        const TEffectFrameSwitches switches =
            EffectFrameSwitchesEnabled(FRows, FMode ? FMode->currentIndex() : 0, FPerFrame->isChecked());
        const std::string existing = EnabledWith(frameMode, Translate("Sui frame esistenti"));
        SetEnabledBy(FPerFrame, switches.PerFrame, existing);
        // The tooltip reason for a disabled scope or follow row points at the per-frame check
        // while that check is usable, and at the frame mode otherwise.
        const std::string perFrame =
            switches.PerFrame ? TranslateFmt("Si attiva spuntando %s", Translate("Su ogni frame")) : existing;
        if (FScope) SetEnabledBy(FScope, switches.Scope, perFrame);
        if (FFollow) SetEnabledBy(FFollow, switches.Follow, perFrame);
    }
}

void TFormEffect::OptionChanged()
{
    // Ignored while the constructor fills the controls.
    if (FLoading) return;
    UpdateEnabled();
    // The render in progress describes old values: it stops now, the new one starts after the pause.
    FWorker->Cancel();
    FPending = true;
    // Applica stays disabled until a preview of the new values arrives without error.
    if (FOk) FOk->setEnabled(false);
    FTimer->stop();
    FTimer->start();
}

void TFormEffect::RenderPreview()
{
    // Stopping the timer matters: PreviewDelivered drops every result while the timer runs, so a
    // render started directly must not leave it active.
    FTimer->stop();
    FPending = true;
    // "Applica" waits for the validation that comes with the preview of these settings.
    if (FOk) FOk->setEnabled(false);
    const TEffectSettings settings = GetSettings();
    const TThemeTokens tokens = DialogTokens(FTheme.get());
    // Everything the job reads is captured by value or through the shared copy here, since it runs
    // on the worker thread and does not touch the dialog's widgets.
    std::shared_ptr<const TSpriteDocument> copy = FCopy;
    const TEffect* effect = &FEffect;
    const int32_t layer = FLayer, frame = FFrame;
    QPointer<TFormEffect> self(this);
    const TAlphaColor checkerA = tokens.Colors.CheckerA, checkerB = tokens.Colors.CheckerB;
    FWorker->Post([=](uint64_t AGeneration, const std::function<bool()>& ACancelled) {
        TEffectPreview preview;
        try {
            // An exception becomes a preview whose Error and Info carry the message; the non-empty
            // Error later keeps Applica disabled.
            preview = RenderEffectPreview(*copy, *effect, settings, layer, frame, checkerA, checkerB, ACancelled);
        } catch (const std::exception& error) {
            preview = TEffectPreview{};
            preview.Error = error.what();
            preview.Info = preview.Error;
        }
        // A cancelled render delivers nothing; the render that replaced it will.
        if (preview.Cancelled) return;
        // The QPointer drops a result that arrives after the dialog has been destroyed.
        DeliverPreview(ACancelled, [self, AGeneration, preview = std::move(preview)]() mutable {
            if (self) self->PreviewDelivered(AGeneration, std::move(preview));
        });
    });
}

void TFormEffect::PreviewDelivered(uint64_t AGeneration, TEffectPreview APreview)
{
    // Stale results are dropped: one from a generation other than the worker's current one, or any
    // result while a restart waits on the timer.
    if (AGeneration != FWorker->Generation() || FTimer->isActive()) return;
    FPending = false;
    ++FDeliveries;
    FPreview = std::move(APreview);
    FBitmaps.clear();
    for (const TRgbaImage& picture : FPreview.Pictures) FBitmaps.push_back(PreviewImage(picture));
    // The point being dragged keeps the position under the mouse rather than the one this render
    // resolved.
    for (size_t i = 0; i < FParams.size() && i < FPreview.Resolved.size(); ++i)
        if (FParams[i].Kind == TEffectParamKind::Location && FDragging != static_cast<int32_t>(i))
            FResolved[i] = FPreview.Resolved[i];
    FInfo->setText(QString::fromStdString(FPreview.Info));
    if (FOk) FOk->setEnabled(FPreview.Error.empty());
    // The shown step survives a new render, clamped to the new count: step 5 with 3 pictures
    // becomes step 2; with no pictures it becomes 0 and painting draws nothing.
    ShowStep(std::max(0, std::min(FShown, static_cast<int32_t>(FBitmaps.size()) - 1)));
}

void TFormEffect::ShowStep(int32_t AIndex)
{
    FShown = AIndex;
    const int32_t count = static_cast<int32_t>(FBitmaps.size());
    if (FFrameLabel) FFrameLabel->setText(QString::fromStdString(TranslateFmt("Frame %d di %d", AIndex + 1, count)));
    if (FPlayTimer) {
        // An animated effect whose duration field is usable plays at that duration; otherwise each
        // step plays at the duration the preview gives it, or 100 ms when none is given; never
        // faster than 10 ms.
        int interval = 100;
        if (FEffect.Animated() && FDuration && FDuration->isEnabled())
            interval = std::max(10, FDuration->value());
        else if (AIndex >= 0 && AIndex < static_cast<int32_t>(FPreview.Durations.size()))
            interval = std::max(10, FPreview.Durations[static_cast<size_t>(AIndex)]);
        FPlayTimer->setInterval(interval);
    }
    FBox->update();
}

void TFormEffect::PlayClick()
{
    if (!FPlayTimer) return;
    if (FPlayTimer->isActive()) {
        FPlayTimer->stop();
        FPlay->setText(QString::fromStdString(Translate("Riproduci")));
    } else {
        FPlayTimer->start();
        FPlay->setText(QString::fromStdString(Translate("Pausa")));
    }
}

void TFormEffect::NewSeedClick()
{
    // bounded(99999) returns 0 to 99998, so adding 1 lands inside the spin's 1 to 99999 range.
    FSeed->setValue(static_cast<int>(QRandomGenerator::global()->bounded(99999)) + 1);
}

void TFormEffect::ColorButtonClick(int32_t AIndex)
{
    const size_t i = static_cast<size_t>(AIndex);
    TFormColorEdit dialog(this, FTheme, Translate(FParams[i].Caption), FColors[i], "",
                          FDocument.Palette().ChannelBits());
    if (dialog.exec() != QDialog::Accepted) return;
    // The chosen colour is stored opaque, as the swatch shows it.
    FColors[i] = dialog.Color() | 0xFF000000u;
    FillSwatch(AIndex);
    OptionChanged();
}

bool TFormEffect::HasActivePoints() const
{
    return !ActivePointParams(FEffect, FParams, GetSettings()).empty();
}

TPoint TFormEffect::StepShift() const
{
    // A step with no entry in the preview's shift list counts as unshifted.
    if (FShown >= 0 && FShown < static_cast<int32_t>(FPreview.StepShift.size()))
        return FPreview.StepShift[static_cast<size_t>(FShown)];
    return {};
}

QPointF TFormEffect::PointToBox(int32_t AIndex) const
{
    // With no picture drawn yet, the point goes to a spot outside the box, so its handle is not
    // visible.
    if (FBitmaps.empty() || FDrawRect.Width <= 0 || FShown < 0 || FShown >= static_cast<int32_t>(FBitmaps.size()))
        return {-100, -100};
    const QImage& picture = FBitmaps[static_cast<size_t>(FShown)];
    const TPoint shift = StepShift();
    const TPoint p = FResolved[static_cast<size_t>(AIndex)];
    // A zone point becomes a picture pixel by adding the zone origin and the step's shift and
    // subtracting the view origin, plus 0.5 for the pixel centre: zone left 10, point 3, no shift,
    // view left 8 gives 5.5; at 4 box pixels per picture pixel and a draw left of 20 that is x 42.
    const double bx = FPreview.Zone.Left + p.X + shift.X - FPreview.View.Left + 0.5;
    const double by = FPreview.Zone.Top + p.Y + shift.Y - FPreview.View.Top + 0.5;
    return {FDrawRect.Left + bx * FDrawRect.Width / picture.width(),
            FDrawRect.Top + by * FDrawRect.Height / picture.height()};
}

TPoint TFormEffect::BoxToZone(double X, double Y) const
{
    const QImage& picture = FBitmaps[static_cast<size_t>(FShown)];
    const int32_t zoneW = FPreview.Zone.Width(), zoneH = FPreview.Zone.Height();
    // The inverse of PointToBox, floored to a whole pixel and clamped into the zone, so a drag
    // past the picture pins the point to the nearest edge; it expects a valid FShown and a
    // non-zero draw size, which a drag begun in BoxMouseDown ensures.
    const int32_t zx = static_cast<int32_t>(std::floor((X - FDrawRect.Left) * picture.width() / FDrawRect.Width)) +
                       FPreview.View.Left - FPreview.Zone.Left;
    const int32_t zy = static_cast<int32_t>(std::floor((Y - FDrawRect.Top) * picture.height() / FDrawRect.Height)) +
                       FPreview.View.Top - FPreview.Zone.Top;
    return {std::clamp(zx, 0, std::max(0, zoneW - 1)), std::clamp(zy, 0, std::max(0, zoneH - 1))};
}

void TFormEffect::BoxPaint(QPainter& APainter)
{
    if (FShown < 0 || FShown >= static_cast<int32_t>(FBitmaps.size())) return;
    const QImage& picture = FBitmaps[static_cast<size_t>(FShown)];
    const double s = FBox->devicePixelRatioF();
    // FDrawRect is set only here, at paint time, and the mouse mapping reuses it, so hits follow
    // the last painted layout.
    FDrawRect = PreviewDrawRect(FBox->width(), FBox->height(), picture.width(), picture.height(), s);
    // Scaling without smoothing keeps each pixel a sharp block when enlarged.
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    APainter.drawImage(QRectF(FDrawRect.Left, FDrawRect.Top, FDrawRect.Width, FDrawRect.Height), picture);

    const TThemeTokens tokens = DialogTokens(FTheme.get());
    const TThemeColors& colors = tokens.Colors;
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setFont(ThemeFont(tokens.Fonts.UIFamily, tokens.Fonts.SizeLabel, QFont::Normal));
    const QFontMetricsF metrics(APainter.font());
    bool first = true;
    for (const int32_t i : ActivePointParams(FEffect, FParams, GetSettings())) {
        const QPointF c = PointToBox(i);
        APainter.setBrush(Qt::NoBrush);
        APainter.setPen(QPen(ToQColor(colors.OnAccent), 3));
        APainter.drawEllipse(c, 6, 6);
        APainter.setPen(QPen(ToQColor(colors.Accent), 2));
        APainter.drawEllipse(c, 6, 6);
        // The first active point alone gets a filled centre, which sets it apart from the rest.
        if (first) {
            APainter.setPen(Qt::NoPen);
            APainter.setBrush(ToQColor(colors.Accent));
            APainter.drawEllipse(c, 3, 3);
            first = false;
        }
        const QString text = QString::fromStdString(Translate(FParams[static_cast<size_t>(i)].Caption));
        const double tw = metrics.horizontalAdvance(text), th = metrics.height();
        QRectF label(c.x() + 10, 0, tw + 8, th + 2);
        // A label that would overflow the right edge moves to the handle's left; vertically it is
        // centred on the handle and kept inside the box.
        if (label.right() > FBox->width()) label.moveLeft(c.x() - tw - 18);
        label.moveTop(std::clamp(c.y() - label.height() / 2, 0.0, std::max(0.0, FBox->height() - label.height())));
        APainter.setPen(Qt::NoPen);
        APainter.setBrush(ToQColor(colors.BgPanel, 0.85));
        APainter.drawRoundedRect(label, 3, 3);
        APainter.setPen(ToQColor(colors.Text));
        APainter.drawText(label, Qt::AlignCenter, text);
    }
}

void TFormEffect::BoxMouseDown(QPointF APos, bool ALeft)
{
    if (!ALeft || !HasActivePoints() || FBitmaps.empty() || FDrawRect.Width <= 0) return;
    double best = 1e9;
    FDragging = -1;
    // The nearest active handle is chosen at any distance, so a left press anywhere on the preview
    // grabs one, and BoxMouseMove then puts it under the mouse.
    for (const int32_t i : ActivePointParams(FEffect, FParams, GetSettings())) {
        const QPointF c = PointToBox(i);
        const double d = std::hypot(c.x() - APos.x(), c.y() - APos.y());
        if (d < best) {
            best = d;
            FDragging = i;
        }
    }
    BoxMouseMove(APos);
}

void TFormEffect::BoxMouseMove(QPointF APos)
{
    if (FDragging < 0 || FBitmaps.empty()) return;
    const TPoint zone = BoxToZone(APos.x(), APos.y());
    const TPoint shift = StepShift();
    const TPoint p{zone.X - shift.X, zone.Y - shift.Y};
    // FPoints holds the position sent in the settings and FResolved the one drawn; both take the
    // unshifted zone point so the handle stays under the mouse on any step.
    FPoints[static_cast<size_t>(FDragging)] = p;
    FResolved[static_cast<size_t>(FDragging)] = p;
    FBox->update();
    OptionChanged();
}

void TFormEffect::BoxMouseUp()
{
    FDragging = -1;
}

void TFormEffect::SwapClick()
{
    const std::vector<int32_t> active = ActivePointParams(FEffect, FParams, GetSettings());
    if (active.size() < 2) return;
    // Only the first two active points swap; their drawn and set positions both take the swapped
    // values.
    const size_t a = static_cast<size_t>(active[0]), b = static_cast<size_t>(active[1]);
    std::swap(FResolved[a], FResolved[b]);
    FPoints[a] = FResolved[a];
    FPoints[b] = FResolved[b];
    FBox->update();
    OptionChanged();
}

TEffectSettings TFormEffect::GetSettings() const
{
    // The indexed writes below rely on the defaults already sizing Values, Colors and Points to
    // the parameter count.
    TEffectSettings R = FEffect.DefaultSettings();
    for (size_t i = 0; i < FParams.size(); ++i) {
        switch (FParams[i].Kind) {
        case TEffectParamKind::Int: R.Values[i] = static_cast<QSpinBox*>(FControls[i])->value(); break;
        case TEffectParamKind::Bool: R.Values[i] = static_cast<QCheckBox*>(FControls[i])->isChecked() ? 1 : 0; break;
        case TEffectParamKind::Choice:
            // A combo with no selection reads as index 0.
            R.Values[i] = std::max(0, static_cast<QComboBox*>(FControls[i])->currentIndex());
            break;
        case TEffectParamKind::Color: R.Colors[i] = FColors[i]; break;
        case TEffectParamKind::Location: R.Points[i] = FPoints[i]; break;
        }
    }
    if (FFrames) {
        R.Frames = FFrames->value();
        R.Duration = FDuration->value();
        R.FrameMode = static_cast<TEffectFrameMode>(std::max(0, FMode->currentIndex()));
    }
    R.Seed = static_cast<uint32_t>(FSeed->value());
    R.AllLayers = FAllLayers->isChecked();
    R.ExistingColors = FExisting->isChecked();
    R.InsideOnly = FInside->isChecked();
    R.PerFrame = FPerFrame && FPerFrame->isChecked();
    if (FScope) R.FrameScope = static_cast<TEffectFrameScope>(std::max(0, FScope->currentIndex()));
    R.PointsFollow = FFollow && FFollow->isChecked();
    R.SelectedFrom = FSelectedFrom;
    R.SelectedTo = FSelectedTo;
    // The result goes through the effect's Normalized, as the settings loaded in the constructor
    // do, so both directions follow the same rules.
    return FEffect.Normalized(R);
}

} // namespace qm
