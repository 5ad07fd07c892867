// The animation panel along the bottom of the window: playback controls, the film strip and the
// cel timeline; the player that plays the document in the preview; frame durations; and frame
// recording, where each pose of the layers becomes a new frame.

#include "mainwindow/UFormMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "operations/UFrameOps.h"
#include "shell/ui/UThemeRemap.h"
#include "tools/UToolContext.h"
#include "views/UAnimationPlayerTimer.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/UPixelIcon.h"
#include "views/UTimelineView.h"
#include "views/UToolbox.h"
#include "views/core/UAnimationPanelRules.h"
#include "views/core/UAnimationPlayer.h"
#include "views/core/UOnionSkin.h"

namespace qm {

namespace {

// Converts a standard string to a QString through Qt's fromStdString, so every label and tooltip
// below goes through the same conversion.
QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// Reads back the pointer kept in the button's "qmIcon" property and casts it to a TPixelIcon; for
// a button without that property, value<void*>() gives a null pointer.
TPixelIcon* IconOf(QToolButton* AButton) { return static_cast<TPixelIcon*>(AButton->property("qmIcon").value<void*>()); }

QString LabelStyle(TAlphaColor AColor)
{
    // HexArgb writes the colour as #AARRGGBB, so the theme colour's alpha reaches the style sheet
    // along with its RGB.
    return QString("color: %1; background: transparent;").arg(ToQColor(AColor).name(QColor::HexArgb));
}

} // namespace

// ---- Building ------------------------------------------------------------------------------

void TFormMain::BuildAnimationPanel(QWidget* AParent)
{
    // The player is created and given both callbacks before the timer is attached, so every frame
    // the timer drives reaches PlayerFrame and every start or stop reaches PlayerStateChange.
    FPlayer = std::make_unique<TAnimationPlayer>();
    FPlayer->OnFrame = [this](TAnimationPlayer&, int32_t AFrame) { PlayerFrame(AFrame); };
    FPlayer->OnStateChange = [this](TAnimationPlayer&) { PlayerStateChange(); };
    FPlayerTimer = new TAnimationPlayerTimer(*FPlayer, this);
    // Starts the panel with an empty frame clipboard.
    FFrameClipboard.clear();
    // The toolbox's record button goes through ActRecord, so a sheet document is refused the same
    // way as from the menu.
    if (FToolbox) FToolbox->SetOnRecordClick([this](TToolbox&) { ActRecord(); });

    const TThemeTokens tokens = FTheme->GetTokens();
    // A bottom bar 180 pixels high with its border drawn on its top side, facing the canvas above.
    FAnimPanel = AddBar(AParent, TDockAlign::Bottom, 180, TFillRect::SideTop);
    FAnimPanel->setObjectName("AnimPanel");

    auto* row = new QWidget(FAnimPanel);
    row->setObjectName("AnimRow");
    row->resize(200, 26);
    DockLayoutOf(row);
    Dock(row, TDockAlign::Top, QMargins(8, 6, 8, 2));

    // Collects the row's controls in the order they are created, and StackInOrder receives them
    // once the duration spin box is placed.
    std::vector<QWidget*> order;
    // ALeft is the gap before a button and each button keeps 2 pixels after it, so passing 8, 12
    // or 16 below separates the button groups.
    const auto button = [&](TIconId AIcon, const char* AHint, std::function<void()> AOnClick, int32_t ALeft = 0) {
        QToolButton* result = AddIconButton(row, AIcon, Translate(AHint), std::move(AOnClick));
        result->resize(26, 26);
        DockLayoutOf(row).SetMargins(result, QMargins(ALeft, 0, 2, 0));
        order.push_back(result);
        return result;
    };
    const auto place = [&](QWidget* AControl, int32_t AWidth, int32_t ALeft) {
        AControl->resize(AWidth, 24);
        Dock(AControl, TDockAlign::Left, QMargins(ALeft, 1, 0, 1));
        order.push_back(AControl);
    };

    button(TIconId::FirstFrame, "Primo frame", [this] { ActFirstFrame(); })->setObjectName("FirstFrameButton");
    button(TIconId::PrevFrame, "Frame precedente (Alt+←)", [this] { ActPreviousFrame(); })->setObjectName("PrevFrameButton");
    QToolButton* play = button(TIconId::Play, "Riproduci o ferma (Ctrl+P)", [this] { ActPlayStop(); });
    play->setObjectName("PlayButton");
    // The play button's icon is kept so that PlayerStateChange can switch it between Play and
    // Pause.
    FPlayIcon = IconOf(play);
    button(TIconId::NextFrame, "Frame successivo (Alt+→)", [this] { ActNextFrame(); })->setObjectName("NextFrameButton");
    button(TIconId::LastFrame, "Ultimo frame", [this] { ActLastFrame(); })->setObjectName("LastFrameButton");
    FLoopButton = button(TIconId::Loop, "Ripeti", [this] { LoopButtonClick(); }, 8);
    FLoopButton->setObjectName("LoopButton");
    FLoopButton->setCheckable(true);
    // The button starts checked, but the player's loop flag is set from it only in
    // LoopButtonClick, on each click.
    FLoopButton->setChecked(true);

    FSpeedCombo = new QComboBox(row);
    FSpeedCombo->setObjectName("SpeedCombo");
    for (const TPreviewSpeed& speed : PreviewSpeeds()) FSpeedCombo->addItem(Q(Translate(speed.Label)));
    // The default speed is chosen before the signal is connected on the next lines, so this choice
    // does not call SpeedComboChange.
    FSpeedCombo->setCurrentIndex(kDefaultSpeedIndex);
    FSpeedCombo->setToolTip(Q(Translate("Velocità dell'anteprima (le durate non cambiano)")));
    place(FSpeedCombo, 72, 4);
    connect(FSpeedCombo, &QComboBox::currentIndexChanged, this, [this] { SpeedComboChange(); });

    // Left empty here; UpdateAnimationPanel fills it, and entry 0 stands for all frames while
    // entry n stands for tag n-1.
    FRangeCombo = new QComboBox(row);
    FRangeCombo->setObjectName("RangeCombo");
    FRangeCombo->setToolTip(Q(Translate("Frame da riprodurre: tutti o un tag")));
    place(FRangeCombo, 150, 4);
    connect(FRangeCombo, &QComboBox::currentIndexChanged, this, [this] { RangeComboChange(); });

    FOnionButton = button(TIconId::Onion, "Traccia dei frame vicini (Ctrl+Maiusc+O)", [this] { ActToggleOnion(); }, 12);
    FOnionButton->setObjectName("OnionButton");
    FOnionButton->setCheckable(true);
    button(TIconId::Plus, "Nuovo frame (Alt+N)", [this] { ActNewFrame(); }, 16)->setObjectName("NewFrameButton");
    button(TIconId::Duplicate, "Duplica i frame selezionati (Alt+D)", [this] { ActDuplicateFrame(); })
        ->setObjectName("DuplicateFrameButton");
    button(TIconId::Trash, "Elimina i frame selezionati", [this] { ActDeleteFrame(); })->setObjectName("DeleteFrameButton");

    FCopyPrevious = new QCheckBox(Q(Translate("Nuovo come copia")), row);
    FCopyPrevious->setObjectName("CopyPreviousCheck");
    FCopyPrevious->setToolTip(Q(Translate("Il nuovo frame copia quello corrente invece di essere vuoto")));
    place(FCopyPrevious, 150, 8);
    // Runs after place so that the width grows to fit the translated text, never below 150 pixels.
    FCopyPrevious->resize(std::max(150, FCopyPrevious->sizeHint().width()), 24);

    auto* caption = new QLabel(Q(Translate("Durata")), row);
    caption->setObjectName("DurationCaption");
    caption->setStyleSheet(LabelStyle(tokens.Colors.TextMuted));
    place(caption, 52, 8);
    // Widened to the translated caption's hint plus 4 pixels, never below 52.
    caption->resize(std::max(52, caption->sizeHint().width() + 4), 24);

    FDurationSpin = new QSpinBox(row);
    FDurationSpin->setObjectName("DurationSpin");
    // Durations run from 1 to 60000 milliseconds, with the arrows stepping by 10.
    FDurationSpin->setRange(1, 60000);
    FDurationSpin->setSingleStep(10);
    FDurationSpin->setValue(100);
    // Typing a number changes the frames once, when it is confirmed, not at every digit.
    FDurationSpin->setKeyboardTracking(false);
    FDurationSpin->setToolTip(Q(Translate("Durata in millisecondi dei frame selezionati")));
    place(FDurationSpin, 100, 0);
    // DurationChange ignores this signal while FUpdatingAnimation is set, so values the code
    // itself loads from a frame do not write back to the document.
    connect(FDurationSpin, &QSpinBox::valueChanged, this, [this] { DurationChange(); });
    StackInOrder(order);

    FFilmStrip = new TFilmStrip(FAnimPanel);
    FFilmStrip->setObjectName("FilmStrip");
    FFilmStrip->SetTheme(FTheme);
    FFilmStrip->SetContext(FContext);
    FFilmStrip->resize(100, FFilmStrip->PreferredHeight());
    Dock(FFilmStrip, TDockAlign::Top, QMargins(8, 2, 8, 2));
    FFilmStrip->OnSelectFrame = [this](TFilmStrip&, int32_t AFrame, bool AExtend) { FilmStripSelect(AFrame, AExtend); };
    FFilmStrip->OnMoveFrames = [this](TFilmStrip&, int32_t AFrom, int32_t ATo, int32_t ADest) {
        FilmStripMove(AFrom, ATo, ADest);
    };
    FFilmStrip->OnFrameDoubleClick = [this](TFilmStrip&, int32_t AFrame) { FilmStripDoubleClick(AFrame); };
    // The film strip comes after the control row in the stacking order.
    StackInOrder({row, FFilmStrip});

    FTimeline = new TTimelineView(FAnimPanel);
    FTimeline->setObjectName("Timeline");
    FTimeline->SetTheme(FTheme);
    FTimeline->SetContext(FContext);
    // The timeline takes whatever space the row and the film strip leave in the panel.
    Dock(FTimeline, TDockAlign::Client, QMargins(0, 4, 8, 4));
    FTimeline->OnSelectCel = [this](TTimelineView&, int32_t ALayer, int32_t AFrame) { TimelineSelectCel(ALayer, AFrame); };
    FTimeline->OnCelAction = [this](TTimelineView&, TCelAction AAction, int32_t ALayer, int32_t AFrame,
                                    const std::vector<int32_t>& AFrames) {
        TimelineCelAction(AAction, ALayer, AFrame, AFrames);
    };

    // On every theme change the subscription repaints the panel's fill and border and recolours
    // the caption, which the lambda holds by pointer.
    FTheme->Subscribe(FAnimPanel, [this, caption](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        FAnimPanel->SetFill(current.Colors.BgPanel);
        FAnimPanel->SetStroke(current.Colors.Line, FAnimPanel->Sides());
        caption->setStyleSheet(LabelStyle(current.Colors.TextMuted));
    });
    // The lambda captures the theme and the panel by value rather than through this, so the
    // unsubscribe can run while the panel is being destroyed.
    connect(FAnimPanel, &QObject::destroyed, FAnimPanel, [theme = FTheme, panel = FAnimPanel] { theme->Unsubscribe(panel); });
    // The panel stays hidden until UpdateAnimationPanel shows it for an animation document.
    FAnimPanel->hide();
}

void TFormMain::BuildRecordBar(QWidget* AParent)
{
    const TThemeTokens tokens = FTheme->GetTokens();
    // A top bar 36 pixels high, drawn with an accent border on its bottom side to mark recording
    // mode.
    FRecordBar = AddBar(AParent, TDockAlign::Top, 36, TFillRect::SideBottom);
    FRecordBar->setObjectName("RecordBar");
    FRecordBar->SetStroke(tokens.Colors.Accent, TFillRect::SideBottom);
    DockLayoutOf(FRecordBar).setContentsMargins(10, 5, 10, 5);

    auto* icon = new TPixelIcon(FRecordBar);
    icon->SetIcon(TIconId::RecordFrame);
    icon->SetColorRole(TIconColorRole::AccentFg);
    icon->SetTheme(FTheme);
    // The icon lets mouse events through to the bar behind it.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->resize(24, 26);
    Dock(icon, TDockAlign::Left);

    auto* label = new QLabel(Q(Translate("Registrazione dei frame")), FRecordBar);
    label->setObjectName("RecordLabel");
    label->setWordWrap(false);
    label->setStyleSheet(LabelStyle(tokens.Colors.Text));
    label->resize(label->sizeHint().width() + 4, 26);
    Dock(label, TDockAlign::Left, QMargins(6, 0, 0, 0));

    auto* capture = new QToolButton(FRecordBar);
    capture->setObjectName("CaptureButton");
    capture->setText(Q(Translate("Crea frame (F9)")));
    capture->setToolTip(Q(Translate("Copia il frame corrente in un frame nuovo e ci passa")));
    // NoFocus keeps keyboard focus where it was when the button is clicked.
    capture->setFocusPolicy(Qt::NoFocus);
    capture->resize(200, 26);
    // The keyframe icon sits at the button's left, before its text.
    capture->setStyleSheet("QToolButton { padding-left: 26px; }");
    auto* key = new TPixelIcon(capture);
    key->SetIcon(TIconId::Keyframe);
    key->SetTheme(FTheme);
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The 20-pixel icon sits inside the 26-pixel left padding set above, so it never covers the
    // text.
    key->setGeometry(4, 3, 20, 20);
    connect(capture, &QToolButton::clicked, this, [this] { ActCaptureFrame(); });
    Dock(capture, TDockAlign::Left, QMargins(14, 0, 0, 0));

    FRecordWhere = new QComboBox(FRecordBar);
    FRecordWhere->setObjectName("RecordWhere");
    FRecordWhere->addItem(Q(Translate("In coda")));
    FRecordWhere->addItem(Q(Translate("Dopo il frame corrente")));
    // Index 0 adds at the end and index 1 adds after the current frame; ActCaptureFrame reads only
    // whether the index is 0.
    FRecordWhere->setCurrentIndex(0);
    FRecordWhere->resize(std::max(170, FRecordWhere->sizeHint().width()), 26);
    Dock(FRecordWhere, TDockAlign::Left, QMargins(10, 0, 0, 0));
    StackInOrder({icon, label, capture, FRecordWhere});

    FTheme->Subscribe(FRecordBar, [this, label](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        FRecordBar->SetFill(current.Colors.BgPanel);
        FRecordBar->SetStroke(current.Colors.Accent, TFillRect::SideBottom);
        label->setStyleSheet(LabelStyle(current.Colors.Text));
    });
    connect(FRecordBar, &QObject::destroyed, FRecordBar, [theme = FTheme, bar = FRecordBar] { theme->Unsubscribe(bar); });
    // The bar stays hidden until SetRecording(true) shows it.
    FRecordBar->hide();
}

// ---- Keeping the panel in step -------------------------------------------------------------

void TFormMain::UpdateAnimationPanel()
{
    if (!FDocument || !FAnimPanel) return;
    UpdateSizeStatus();
    const bool animation = FDocument->Kind() == TDocumentKind::Animation;
    // Playback is stopped before the panel is hidden for a document that is not an animation.
    if (!animation && FPlayer->GetPlaying()) FPlayer->Stop();
    FAnimPanel->setVisible(animation);
    // Without animation the frame status text is cleared and only the direction section is
    // refreshed.
    if (!animation) {
        if (FStatusFrame) FStatusFrame->clear();
        UpdateDirectionSection();
        return;
    }
    // The panel height follows the film strip's preferred height and the layer count, so the
    // timeline gets room for each layer.
    FAnimPanel->resize(FAnimPanel->width(), AnimationPanelHeight(FFilmStrip->PreferredHeight(), FDocument->LayerCount()));
    {
        // The flag is reset by the destructor of TReset, so it goes back to false even if filling
        // the combo throws.
        FUpdatingAnimation = true;
        struct TReset {
            bool& Flag;
            ~TReset() { Flag = false; }
        } reset{FUpdatingAnimation};
        // The index is read before clear() empties the combo; the blocker below keeps the rebuild
        // from reaching RangeComboChange.
        const int32_t remembered = FRangeCombo->currentIndex();
        const QSignalBlocker block(FRangeCombo);
        FRangeCombo->clear();
        for (const std::string& item : PlaybackRangeItems(*FDocument)) FRangeCombo->addItem(Q(item));
        // Clamping keeps the old choice where possible: a remembered 3 with only two entries left
        // becomes 1, and the -1 of a never-filled combo becomes 0.
        const int32_t index = std::clamp(remembered, 0, FRangeCombo->count() - 1);
        FRangeCombo->setCurrentIndex(index);
        // Combo entry 0 maps to tag index -1, which means all frames, and entry n maps to tag n-1.
        FPlayer->SetTagIndex(index - 1);
    }
    UpdateFrameControls();
    UpdateDirectionSection();
}

void TFormMain::UpdateFrameControls()
{
    if (!FDocument || !FFilmStrip) return;
    const int32_t current = FContext->FrameIndex();
    if (FStatusFrame) FStatusFrame->setText(Q(FramePositionText(FDocument, current)));
    // When the current frame lies outside the film strip's selection, the selection collapses onto
    // the current frame alone.
    if (current < FFilmStrip->GetRangeFrom() || current > FFilmStrip->GetRangeTo()) FFilmStrip->SetRange(current, current);
    // An out-of-range index still updates the status text and the selection, but the duration box
    // is left as it is.
    if (current < 0 || current >= FDocument->FrameCount()) return;
    // The flag is raised around setValue so that DurationChange does not turn the displayed value
    // into an edit.
    FUpdatingAnimation = true;
    FDurationSpin->setValue(FDocument->GetFrame(current).Duration());
    FUpdatingAnimation = false;
}

void TFormMain::GoToFrame(int32_t AIndex)
{
    if (!FDocument) return;
    // Floating pixels are committed to the frame being left before the index changes.
    CommitFloating();
    // Clamping keeps the index inside the document: with 12 frames, 15 becomes 11 and -1 becomes
    // 0.
    FContext->SetFrameIndex(std::clamp(AIndex, 0, FDocument->FrameCount() - 1));
    UpdateFrameControls();
}

bool TFormMain::SelectedFrames(int32_t& AFirst, int32_t& ALast) const
{
    // Without a context the range falls back to frame 0.
    const int32_t current = FContext ? FContext->FrameIndex() : 0;
    if (!FFilmStrip || !FDocument) {
        AFirst = ALast = current;
        return true;
    }
    // SelectedFrameRange derives the first and last selected frame from the current frame, the
    // film strip's range and the frame count.
    SelectedFrameRange(current, FFilmStrip->GetRangeFrom(), FFilmStrip->GetRangeTo(), FDocument->FrameCount(), AFirst,
                       ALast);
    return true;
}

void TFormMain::FilmStripSelect(int32_t AFrame, bool AExtend)
{
    // A click that extends the selection spans from the current frame to the clicked one and
    // leaves the current frame where it is.
    if (AExtend) {
        FFilmStrip->SetRange(FContext->FrameIndex(), AFrame);
        return;
    }
    FFilmStrip->SetRange(AFrame, AFrame);
    GoToFrame(AFrame);
}

void TFormMain::FilmStripDoubleClick(int32_t) { ActFrameDuration(); }

void TFormMain::TimelineSelectCel(int32_t ALayer, int32_t AFrame)
{
    CommitFloating();
    FContext->SetLayerIndex(ALayer);
    // A negative frame selects only the layer and keeps the current frame.
    if (AFrame >= 0) GoToFrame(AFrame);
}

// ---- Playback ------------------------------------------------------------------------------

void TFormMain::ActPlayStop()
{
    // Only animation documents play.
    if (!FDocument || !FPlayer || FDocument->Kind() != TDocumentKind::Animation) return;
    if (FPlayer->GetPlaying()) FPlayer->Stop();
    else FPlayer->Play(FContext->FrameIndex());
}

// The preview and the film strip show the player's frame through overrides, so the editing
// context's frame does not move during playback.
void TFormMain::PlayerFrame(int32_t AFrame)
{
    if (FPreview) FPreview->SetFrameOverride(AFrame);
    if (FFilmStrip) FFilmStrip->SetPlayingFrame(AFrame);
}

void TFormMain::PlayerStateChange()
{
    if (FPlayIcon) FPlayIcon->SetIcon(FPlayer->GetPlaying() ? TIconId::Pause : TIconId::Play);
    // While playing, only the icon changes; the clean-up below runs only when playback stops.
    if (FPlayer->GetPlaying()) return;
    if (FMirrorPlaying) {
        FMirrorPlaying = false;
        if (FPreview) FPreview->SetMirrorPreview(false);
    }
    // Passing -1 removes the overrides, so the preview and the film strip return to the editing
    // frame.
    if (FPreview) FPreview->SetFrameOverride(-1);
    if (FFilmStrip) FFilmStrip->SetPlayingFrame(-1);
}

void TFormMain::SpeedComboChange()
{
    const int32_t index = FSpeedCombo->currentIndex();
    const std::span<const TPreviewSpeed> speeds = PreviewSpeeds();
    // A combo index outside the speed table, such as the -1 of an empty combo, leaves the speed
    // unchanged.
    if (index >= 0 && index < static_cast<int32_t>(speeds.size())) FPlayer->SetSpeed(speeds[index].Factor);
}

void TFormMain::RangeComboChange()
{
    // Changes made while UpdateAnimationPanel rebuilds the list are ignored; that method sets the
    // tag index itself.
    if (FUpdatingAnimation) return;
    FPlayer->SetTagIndex(FRangeCombo->currentIndex() - 1);
    // Playback restarts from the current frame so that the new range takes effect at once.
    if (FPlayer->GetPlaying()) FPlayer->Play(FContext->FrameIndex());
}

void TFormMain::LoopButtonClick() { FPlayer->SetLoop(FLoopButton->isChecked()); }

// ---- Navigation ----------------------------------------------------------------------------

void TFormMain::ActFirstFrame() { GoToFrame(0); }

void TFormMain::ActLastFrame()
{
    if (FDocument) GoToFrame(FDocument->FrameCount() - 1);
}

void TFormMain::ActPreviousFrame()
{
    // StepFrame works out the neighbouring frame from the current index and the frame count, and
    // GoToFrame clamps the result again.
    if (FDocument) GoToFrame(StepFrame(FContext->FrameIndex(), FDocument->FrameCount(), -1));
}

void TFormMain::ActNextFrame()
{
    if (FDocument) GoToFrame(StepFrame(FContext->FrameIndex(), FDocument->FrameCount(), 1));
}

// ---- Durations -----------------------------------------------------------------------------

void TFormMain::DurationChange()
{
    // The spin box's value is applied to the whole selected range as a single document command.
    if (FUpdatingAnimation || !FDocument) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    const int32_t duration = FDurationSpin->value();
    RunDocumentCommand([&] { TFrameOps(*FDocument, *FHistory).SetDurations(first, last, duration); });
}

// ---- Frame recording -----------------------------------------------------------------------

void TFormMain::SetOnionChecked(bool AEnabled)
{
    if (FActOnion) FActOnion->setChecked(AEnabled);
    if (FOnionButton) FOnionButton->setChecked(AEnabled);
}

void TFormMain::ActRecord()
{
    // This path toggles recording, and stopping is always allowed; only starting on a sheet
    // document is refused.
    if (FRecording || !FDocument || !FDocument->Sheet().IsSheet()) {
        SetRecording(!FRecording);
        return;
    }
    ShowError(Translate("I fogli e i tileset non hanno frame da registrare"));
    // On refusal the toolbox button and the action are set back to off, so neither shows a
    // recording that never began.
    if (FToolbox) FToolbox->SetRecording(false);
    if (FActRecord) FActRecord->setChecked(false);
}

void TFormMain::SetRecording(bool ARecording)
{
    // Repeated calls with the same state change nothing, so the onion setting saved on entry is
    // not overwritten.
    if (ARecording == FRecording) return;
    FRecording = ARecording;
    // Clearing the previous id means the first capture of a session has no earlier recorded frame.
    FRecordPrevId = -1;
    if (FCanvasView) {
        TOnionSettings onion = FCanvasView->GetOnion();
        if (ARecording) {
            // The user's onion setting is saved, turned on for as long as recording lasts, and
            // restored when it ends.
            FRecordOnionBefore = onion.Enabled;
            onion.Enabled = true;
        } else
            onion.Enabled = FRecordOnionBefore;
        FCanvasView->SetOnion(onion);
        SetOnionChecked(onion.Enabled);
    }
    if (FRecordBar) FRecordBar->setVisible(ARecording);
    if (FActRecord) FActRecord->setChecked(ARecording);
    // Frame capture is enabled only while recording.
    if (FActCaptureFrame) FActCaptureFrame->setEnabled(ARecording);
    if (FToolbox) FToolbox->SetRecording(ARecording);
    SetStatusMessage(ARecording ? Translate("Registrazione: sposta o ruota i livelli, poi Crea frame (F9)") : "");
}

void TFormMain::ActCaptureFrame()
{
    if (!FRecording || !FDocument) return;
    CommitFloating();
    // An unfinished edit is cancelled rather than recorded into the new frame.
    FContext->CancelEdit();
    const int32_t current = FContext->FrameIndex();
    // The id is taken before the command, because inserting a frame can shift the indices.
    const int32_t currentId = FDocument->GetFrame(current).Id();
    // The frame from the previous capture is found again by id, so moves in between still find it;
    // -1 means there is none.
    const int32_t previous = FRecordPrevId >= 0 ? FDocument->IndexOfFrameId(FRecordPrevId) : -1;
    // Without the combo, frames are added at the end.
    const bool atEnd = !FRecordWhere || FRecordWhere->currentIndex() == 0;
    int32_t added = -1;
    // If the command fails, the previous id and the current frame stay as they were.
    if (!RunDocumentCommand([&] { added = TFrameOps(*FDocument, *FHistory).RecordFrame(current, previous, atEnd); }))
        return;
    // The frame just captured becomes the previous frame for the next capture.
    FRecordPrevId = currentId;
    GoToFrame(added);
    // The message counts frames from 1, so added index 4 is reported as frame 5.
    SetStatusMessage(TranslateFmt("Frame %d registrato", added + 1));
}

} // namespace qm
