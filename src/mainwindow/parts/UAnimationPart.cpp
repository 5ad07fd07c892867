// The animation panel along the bottom of the centre area: playback controls, the film strip and
// the cel timeline; the player that plays the document in the preview; frame durations; and frame
// recording, where each pose of the layers becomes a new frame.

#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/UWindowStatusBar.h"

#include "mainwindow/parts/UPartWidgets.h"
#include "shell/UTheme.h"
#include "shell/ui/UBoxWidth.h"
#include "shell/ui/UElidedComboBox.h"
#include "shell/ui/UFieldValues.h"
#include "shell/ui/UShortcutKeys.h"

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
#include "views/UPixelCanvasView.h"
#include "views/UAnimationPlayerTimer.h"
#include "views/UBoundView.h"
#include "views/UDirectionRose.h"
#include "views/UDockLayout.h"
#include "views/UFilmStrip.h"
#include "views/UPixelIcon.h"
#include "views/UTimelineView.h"
#include "views/UWrapRowLayout.h"
#include "views/core/UAnimationPanelRules.h"
#include "views/core/UAnimationPlayer.h"

namespace qm {

namespace {

// Converts a UTF-8 std::string into the QString the widgets take.
QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// The control row's lines: the tallest control, and the room between two lines.
constexpr int kAnimRowLineHeight = 26;
// The recording bar's row uses this same gap between its lines.
constexpr int kAnimRowLineGap = 4;
// The recording bar's lines.
constexpr int kRecordRowLineHeight = 26;
// The widest the range box grows for a long tag's name.
constexpr int kRangeBoxMaxWidth = 240;

// Casts the void* kept in the button's "qmIcon" property back to its pixel icon; a button without
// the property gives null.
TPixelIcon* IconOf(QToolButton* AButton) { return static_cast<TPixelIcon*>(AButton->property("qmIcon").value<void*>()); }

// A style sheet with the colour as "#AARRGGBB" and a transparent background, so the label shows
// the panel's fill behind it.
QString LabelStyle(TAlphaColor AColor)
{
    return QString("color: %1; background: transparent;").arg(ToQColor(AColor).name(QColor::HexArgb));
}

} // namespace

TAnimationPart::TAnimationPart(IWindowHost& AHost) : TWindowPart(AHost) {}

TAnimationPart::~TAnimationPart() = default;

QWidget* TAnimationPart::AnimPanel() const { return FAnimPanel; }

QWidget* TAnimationPart::RecordBar() const { return FRecordBar; }

// Builds the frame operations anew on each call over the active document and its history; both are
// dereferenced, so callers check for a document first.
TFrameOps TAnimationPart::Ops() const { return TFrameOps(*FHost.Document(), *FHost.History()); }

void TAnimationPart::AddMenuCommands(TMenuCommands& ACommands)
{
    // Each menu-tree name is paired with the member function that serves it.
    const std::pair<const char*, void (TAnimationPart::*)()> commands[] = {
        {"ActPlayStop", &TAnimationPart::ActPlayStop},
        {"ActFirstFrame", &TAnimationPart::ActFirstFrame},
        {"ActPreviousFrame", &TAnimationPart::ActPreviousFrame},
        {"ActNextFrame", &TAnimationPart::ActNextFrame},
        {"ActLastFrame", &TAnimationPart::ActLastFrame},
        {"ActNewFrame", &TAnimationPart::ActNewFrame},
        {"ActDuplicateFrame", &TAnimationPart::ActDuplicateFrame},
        {"ActDuplicateFrameLinked", &TAnimationPart::ActDuplicateFrameLinked},
        {"ActDeleteFrame", &TAnimationPart::ActDeleteFrame},
        {"ActMoveFramesEarlier", &TAnimationPart::ActMoveFramesEarlier},
        {"ActMoveFramesLater", &TAnimationPart::ActMoveFramesLater},
        {"ActFrameDuration", &TAnimationPart::ActFrameDuration},
        {"ActCopyFrames", &TAnimationPart::ActCopyFrames},
        {"ActPasteFrames", &TAnimationPart::ActPasteFrames},
        {"ActCopyPreviousFrame", &TAnimationPart::ActCopyPreviousFrame},
        {"ActFlipFramesHorizontal", &TAnimationPart::ActFlipFramesHorizontal},
        {"ActFlipFramesVertical", &TAnimationPart::ActFlipFramesVertical},
        {"ActRecord", &TAnimationPart::ActRecord},
        {"ActCaptureFrame", &TAnimationPart::ActCaptureFrame},
        {"ActNewTag", &TAnimationPart::ActNewTag},
        {"ActEditTag", &TAnimationPart::ActEditTag},
        {"ActDeleteTag", &TAnimationPart::ActDeleteTag},
        {"ActDirections", &TAnimationPart::ActDirections},
        {"ActRecognizeDirections", &TAnimationPart::ActRecognizeDirections},
        {"ActConvertToAnimation", &TAnimationPart::ActConvertToAnimation},
    };
    // Each entry becomes a closure over this and the member pointer; emplace leaves a name already
    // in ACommands as it was.
    for (const auto& [name, handler] : commands) ACommands.emplace(name, [this, handler] { (this->*handler)(); });
}

// ---- Building ------------------------------------------------------------------------------

void TAnimationPart::MenusBuilt()
{
    // The centre area is built after the side panels: the panel and the bar dock into it here,
    // after the canvas and the map views.
    if (QWidget* centre = FHost.CentreArea(); centre && !FAnimPanel) {
        // The !FAnimPanel guard builds both once, however often MenusBuilt runs; the onion button
        // must exist before the connection below can reach it.
        BuildAnimationPanel(centre);
        BuildRecordBar(centre);
    }
    // The onion button shows the state of the menu's onion command, whichever way it changes.
    if (QAction* onion = FHost.CommandAction("ActToggleOnion"); onion && FOnionButton)
        QObject::connect(onion, &QAction::toggled, FOnionButton, [button = FOnionButton](bool AOn) { button->setChecked(AOn); });
}

void TAnimationPart::BuildAnimationPanel(QWidget* AParent)
{
    // The player reports each shown frame and each start or stop back to this part.
    FPlayer = std::make_unique<TAnimationPlayer>();
    FPlayer->OnFrame = [this](TAnimationPlayer&, int32_t AFrame) { PlayerFrame(AFrame); };
    FPlayer->OnStateChange = [this](TAnimationPlayer&) { PlayerStateChange(); };
    FPlayerTimer = std::make_unique<TAnimationPlayerTimer>(*FPlayer);
    // A freshly built panel starts with no copied frames.
    FFrameClipboard.clear();

    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const TThemeTokens tokens = theme->GetTokens();
    // The panel starts 180 high; FitPanelHeight sets its real height once a document is bound.
    FAnimPanel = NewBar(AParent, tokens, TDockAlign::Bottom, 180, TFillRect::SideTop);
    FAnimPanel->setObjectName("AnimPanel");

    // On a narrow centre (a small screen, the project panel open) the row wraps onto more lines
    // and the panel grows by them.
    auto* row = new QWidget(FAnimPanel);
    row->setObjectName("AnimRow");
    // The row starts one line high; the wrap layout reports each new height through
    // OnHeightChange.
    row->resize(200, kAnimRowLineHeight);
    FAnimRow = new TWrapRowLayout(row, kAnimRowLineHeight, kAnimRowLineGap);
    // The height passed in is not used: FitPanelHeight reads the row's own height instead.
    FAnimRow->OnHeightChange = [this](int) {
        // After the placement under way: the panel's own layout is placing the row now.
        QMetaObject::invokeMethod(FAnimPanel, [this] { FitPanelHeight(); }, Qt::QueuedConnection);
    };
    Dock(row, TDockAlign::Top, QMargins(8, 6, 8, 2));

    // A 26-pixel square button with ALeft pixels before it and 2 after, returned so the caller can
    // name it or keep it.
    const auto button = [&](TIconId AIcon, const char* AHint, std::function<void()> AOnClick, int32_t ALeft = 0) {
        // Made without a parent, which would dock it: the row's own layout places it.
        QToolButton* result = NewIconButton(nullptr, theme, AIcon, AHint, std::move(AOnClick));
        result->resize(26, 26);
        FAnimRow->AddWidget(result, QMargins(ALeft, 0, 2, 0));
        return result;
    };
    // A control 24 high with 1-pixel margins above and below fills the 26-pixel line; the two
    // flags go to the row layout unchanged.
    const auto place = [&](QWidget* AControl, int32_t AWidth, int32_t ALeft, bool AFitText = false, bool ATied = false) {
        AControl->resize(AWidth, 24);
        FAnimRow->AddWidget(AControl, QMargins(ALeft, 1, 0, 1), AFitText, ATied);
    };

    button(TIconId::FirstFrame, "Primo frame", [this] { ActFirstFrame(); })->setObjectName("FirstFrameButton");
    button(TIconId::PrevFrame, "Frame precedente (Alt+←)", [this] { ActPreviousFrame(); })->setObjectName("PrevFrameButton");
    QToolButton* play = button(TIconId::Play, "Riproduci o ferma", [this] { ActPlayStop(); });
    // Recorded with its caption and command, so UpdateCommandHints can rebuild its tooltip with
    // the command's current key.
    FCommandButtons.push_back({play, "Riproduci o ferma", "ActPlayStop"});
    play->setObjectName("PlayButton");
    // Kept so PlayerStateChange can swap the Play and Pause icons.
    FPlayIcon = IconOf(play);
    button(TIconId::NextFrame, "Frame successivo (Alt+→)", [this] { ActNextFrame(); })->setObjectName("NextFrameButton");
    button(TIconId::LastFrame, "Ultimo frame", [this] { ActLastFrame(); })->setObjectName("LastFrameButton");
    // Checked at start; only a click passes its state on to the player (LoopButtonClick).
    FLoopButton = button(TIconId::Loop, "Ripeti", [this] { LoopButtonClick(); }, 8);
    FLoopButton->setObjectName("LoopButton");
    FLoopButton->setCheckable(true);
    FLoopButton->setChecked(true);

    FSpeedCombo = new QComboBox(row);
    FSpeedCombo->setObjectName("SpeedCombo");
    for (const TPreviewSpeed& speed : PreviewSpeeds()) FSpeedCombo->addItem(Q(Translate(speed.Label)));
    FSpeedCombo->setCurrentIndex(kDefaultSpeedIndex);
    FSpeedCombo->setToolTip(Q(Translate("Velocità dell'anteprima (le durate non cambiano)")));
    // Each box as wide as its longest item in the current language.
    WidthForItems(FSpeedCombo);
    place(FSpeedCombo, 0, 4, true);
    // Connected after the items and the default index are set, so building fires no
    // SpeedComboChange.
    QObject::connect(FSpeedCombo, &QComboBox::currentIndexChanged, FSpeedCombo, [this] { SpeedComboChange(); });

    // A tag's name longer than the box can grow ends with "…" on its face.
    FRangeCombo = new TElidedComboBox(row);
    FRangeCombo->setObjectName("RangeCombo");
    FRangeCombo->setToolTip(Q(Translate("Frame da riprodurre: tutti o un tag")));
    WidthForItems(FRangeCombo);
    FRangeCombo->setMaximumWidth(kRangeBoxMaxWidth);
    place(FRangeCombo, 0, 4, true);
    // RangeComboChange ignores the changes UpdateAnimationPanel makes while it rebuilds the items.
    QObject::connect(FRangeCombo, &QComboBox::currentIndexChanged, FRangeCombo, [this] { RangeComboChange(); });

    // The menu's onion command does the work; the button only shows its state.
    FOnionButton = button(TIconId::Onion, "Traccia dei frame vicini", [this] {
        // Triggering the action toggles it, and the connection made in MenusBuilt sets the
        // button's check to match.
        if (QAction* onion = FHost.CommandAction("ActToggleOnion")) onion->trigger();
    }, 12);
    FOnionButton->setObjectName("OnionButton");
    FOnionButton->setCheckable(true);
    FCommandButtons.push_back({FOnionButton, "Traccia dei frame vicini", "ActToggleOnion"});
    // A 16-pixel gap sets the frame commands apart from the playback controls.
    QToolButton* newFrame = button(TIconId::Plus, "Nuovo frame", [this] { ActNewFrame(); }, 16);
    newFrame->setObjectName("NewFrameButton");
    FCommandButtons.push_back({newFrame, "Nuovo frame", "ActNewFrame"});
    QToolButton* duplicate = button(TIconId::Duplicate, "Duplica i frame selezionati", [this] { ActDuplicateFrame(); });
    duplicate->setObjectName("DuplicateFrameButton");
    FCommandButtons.push_back({duplicate, "Duplica i frame selezionati", "ActDuplicateFrame"});
    // Called once the command buttons are recorded; the delete button is not among them and keeps
    // the hint it was made with.
    UpdateCommandHints();
    button(TIconId::Trash, "Elimina i frame selezionati", [this] { ActDeleteFrame(); })->setObjectName("DeleteFrameButton");

    FCopyPrevious = new QCheckBox(Q(Translate("Nuovo come copia")), row);
    FCopyPrevious->setObjectName("CopyPreviousCheck");
    FCopyPrevious->setToolTip(Q(Translate("Il nuovo frame copia quello corrente invece di essere vuoto")));
    place(FCopyPrevious, 150, 8, true);

    auto* caption = new QLabel(Q(Translate("Durata")), row);
    caption->setObjectName("DurationCaption");
    caption->setStyleSheet(LabelStyle(tokens.Colors.TextMuted));
    // A little room after the caption's text, before its box.
    caption->setContentsMargins(0, 0, 4, 0);
    place(caption, 52, 8, true);

    // Durations are in milliseconds, from 1 to 60000, in steps of 10.
    FDurationSpin = new QSpinBox(row);
    FDurationSpin->setObjectName("DurationSpin");
    FDurationSpin->setRange(1, 60000);
    FDurationSpin->setSingleStep(10);
    FDurationSpin->setValue(100);
    // Typing a number changes the frames once, when it is confirmed, not at every digit.
    FDurationSpin->setKeyboardTracking(false);
    FDurationSpin->setToolTip(Q(Translate("Durata in millisecondi dei frame selezionati")));
    place(FDurationSpin, 100, 0, false, true);
    // DurationChange returns while FUpdatingAnimation is set, so a value shown by
    // UpdateFrameControls is not written back to the frames.
    QObject::connect(FDurationSpin, &QSpinBox::valueChanged, FDurationSpin, [this] { DurationChange(); });

    FFilmStrip = new TFilmStrip(FAnimPanel);
    FFilmStrip->setObjectName("FilmStrip");
    FFilmStrip->SetTheme(theme);
    FFilmStrip->SetContext(FHost.Context());
    // Its preferred height is also what FitPanelHeight counts for the strip.
    FFilmStrip->resize(100, FFilmStrip->PreferredHeight());
    Dock(FFilmStrip, TDockAlign::Top, QMargins(8, 2, 8, 2));
    FFilmStrip->OnSelectFrame = [this](TFilmStrip&, int32_t AFrame, bool AExtend) { FilmStripSelect(AFrame, AExtend); };
    FFilmStrip->OnMoveFrames = [this](TFilmStrip&, int32_t AFrom, int32_t ATo, int32_t ADest) {
        FilmStripMove(AFrom, ATo, ADest);
    };
    FFilmStrip->OnFrameDoubleClick = [this](TFilmStrip&, int32_t AFrame) { FilmStripDoubleClick(AFrame); };
    StackInOrder({row, FFilmStrip});

    FTimeline = new TTimelineView(FAnimPanel);
    FTimeline->setObjectName("Timeline");
    FTimeline->SetTheme(theme);
    FTimeline->SetContext(FHost.Context());
    // The timeline fills whatever height the row and the strip leave.
    Dock(FTimeline, TDockAlign::Client, QMargins(0, 4, 8, 4));
    FTimeline->OnSelectCel = [this](TTimelineView&, int32_t ALayer, int32_t AFrame) { TimelineSelectCel(ALayer, AFrame); };
    FTimeline->OnCelAction = [this](TTimelineView&, TCelAction AAction, int32_t ALayer, int32_t AFrame,
                                    const std::vector<int32_t>& AFrames) {
        TimelineCelAction(AAction, ALayer, AFrame, AFrames);
    };

    // Recolours the panel's fill, its top line and the caption's text whenever the theme changes.
    theme->Subscribe(FAnimPanel, [panel = FAnimPanel, caption](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        panel->SetFill(current.Colors.BgPanel);
        panel->SetStroke(current.Colors.Line, panel->Sides());
        caption->setStyleSheet(LabelStyle(current.Colors.TextMuted));
    });
    // The closure holds its own copy of the theme pointer, so the theme is still there to
    // unsubscribe from when the panel goes.
    QObject::connect(FAnimPanel, &QObject::destroyed, FAnimPanel, [theme, panel = FAnimPanel] { theme->Unsubscribe(panel); });
    // Shown by UpdateAnimationPanel only while the document is an animation.
    FAnimPanel->hide();
}

void TAnimationPart::UpdateCommandHints()
{
    // Each tooltip is rebuilt from the recorded caption and the command's current key, so calling
    // again brings the hints up to date.
    for (const TCommandButton& command : FCommandButtons)
        command.Button->setToolTip(Q(HintWithKey(Translate(command.Caption), FHost.CommandAction(command.Command))));
}

void TAnimationPart::BuildRecordBar(QWidget* AParent)
{
    const std::shared_ptr<TTheme> theme = FHost.Theme();
    const TThemeTokens tokens = theme->GetTokens();
    FRecordBar = NewBar(AParent, tokens, TDockAlign::Top, 36, TFillRect::SideBottom);
    FRecordBar->setObjectName("RecordBar");
    FRecordBar->SetStroke(tokens.Colors.Accent, TFillRect::SideBottom);
    // The 5-pixel margins above and below are the 10 that OnHeightChange adds to the row's height.
    DockLayoutOf(FRecordBar).setContentsMargins(10, 5, 10, 5);

    // On a narrow centre the bar's row wraps onto more lines and the bar grows by them.
    auto* row = new QWidget(FRecordBar);
    row->setObjectName("RecordRow");
    row->resize(200, kRecordRowLineHeight);
    auto* layout = new TWrapRowLayout(row, kRecordRowLineHeight, kAnimRowLineGap);
    // For example, a row of two 26-pixel lines with a 4-pixel gap is 56 high, which gives a bar 66
    // high.
    layout->OnHeightChange = [bar = FRecordBar](int AHeight) {
        // After the placement under way: the bar's own layout is placing the row now.
        QMetaObject::invokeMethod(bar, [bar, AHeight] { bar->resize(bar->width(), AHeight + 10); }, Qt::QueuedConnection);
    };
    Dock(row, TDockAlign::Top);

    auto* icon = new TPixelIcon(row);
    icon->SetIcon(TIconId::RecordFrame);
    icon->SetColorRole(TIconColorRole::AccentFg);
    icon->SetTheme(theme);
    // Clicks pass through the icon to the bar beneath.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->resize(24, kRecordRowLineHeight);
    layout->AddWidget(icon, {});

    auto* label = new QLabel(Q(Translate("Registrazione dei frame")), row);
    label->setObjectName("RecordLabel");
    label->setWordWrap(false);
    label->setStyleSheet(LabelStyle(tokens.Colors.Text));
    label->resize(0, kRecordRowLineHeight);
    layout->AddWidget(label, QMargins(6, 0, 0, 0), true, true);

    auto* capture = new QToolButton(row);
    capture->setObjectName("CaptureButton");
    capture->setText(Q(Translate("Crea frame (F9)")));
    capture->setToolTip(Q(Translate("Copia il frame corrente in un frame nuovo e ci passa")));
    // Clicking it leaves the keyboard focus where it was.
    capture->setFocusPolicy(Qt::NoFocus);
    capture->resize(200, kRecordRowLineHeight);
    // The keyframe icon sits at the button's left, before its text.
    capture->setStyleSheet("QToolButton { padding-left: 26px; }");
    auto* key = new TPixelIcon(capture);
    key->SetIcon(TIconId::Keyframe);
    key->SetTheme(theme);
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    key->setGeometry(4, 3, 20, 20);
    QObject::connect(capture, &QToolButton::clicked, capture, [this] { ActCaptureFrame(); });
    layout->AddWidget(capture, QMargins(14, 0, 0, 0), true);

    FRecordWhere = new QComboBox(row);
    FRecordWhere->setObjectName("RecordWhere");
    FRecordWhere->addItem(Q(Translate("In coda")));
    FRecordWhere->addItem(Q(Translate("Dopo il frame corrente")));
    // Index 0 adds the recorded frame at the end; ActCaptureFrame reads any other index as "after
    // the current frame".
    FRecordWhere->setCurrentIndex(0);
    // As wide as its longest item in the current language, never narrower than built.
    WidthForItems(FRecordWhere);
    FRecordWhere->resize(170, kRecordRowLineHeight);
    layout->AddWidget(FRecordWhere, QMargins(10, 0, 0, 0), true);

    theme->Subscribe(FRecordBar, [bar = FRecordBar, label](ITheme& ATheme) {
        const TThemeTokens current = ATheme.GetTokens();
        bar->SetFill(current.Colors.BgPanel);
        bar->SetStroke(current.Colors.Accent, TFillRect::SideBottom);
        label->setStyleSheet(LabelStyle(current.Colors.Text));
    });
    QObject::connect(FRecordBar, &QObject::destroyed, FRecordBar, [theme, bar = FRecordBar] { theme->Unsubscribe(bar); });
    // Shown only by SetRecording while recording is on.
    FRecordBar->hide();
}

// The height comes from AnimationPanelHeight (strip height and layer count) plus every row line
// beyond the first; for example, a 56-high row adds 30.
void TAnimationPart::FitPanelHeight()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !FAnimPanel || !FAnimRow) return;
    // The wrap layout's widget is the row itself.
    const QWidget* row = FAnimRow->parentWidget();
    const int height = AnimationPanelHeight(FFilmStrip->PreferredHeight(), document->LayerCount()) +
                       std::max(0, row->height() - kAnimRowLineHeight);
    // Resized only on a change, so an unchanged height does not start another layout pass.
    if (FAnimPanel->height() != height) FAnimPanel->resize(FAnimPanel->width(), height);
}

// ---- Lifecycle -----------------------------------------------------------------------------

void TAnimationPart::SessionBound()
{
    // Each view gets the new document only if it has been built; before MenusBuilt they are null.
    TSpriteDocument* document = FHost.Document();
    if (FPlayer) FPlayer->SetDocument(document);
    if (FFilmStrip) FFilmStrip->SetDocument(document);
    if (FTimeline) FTimeline->SetDocument(document);
    if (FDirectionRose) FDirectionRose->SetDocument(document);
    UpdateAnimationPanel();
}

void TAnimationPart::ReleasePlayer()
{
    if (FPlayer) {
        // The handlers are cleared first, so the Stop that follows calls back into none of this
        // part's methods.
        FPlayer->OnStateChange = nullptr;
        FPlayer->OnFrame = nullptr;
        FPlayer->Stop();
    }
    // Only the timer goes here; the player object itself stays.
    FPlayerTimer.reset();
}

void TAnimationPart::StopPlayback()
{
    if (FPlayer) FPlayer->Stop();
}

void TAnimationPart::Release()
{
    // The film strip and the timeline let go of the document and the tool context; the player is
    // left to ReleasePlayer.
    for (TBoundView* view : std::initializer_list<TBoundView*>{FFilmStrip, FTimeline}) {
        if (!view) continue;
        view->SetDocument(nullptr);
        view->SetContext(nullptr);
    }
}

// ---- Keeping the panel in step -------------------------------------------------------------

void TAnimationPart::UpdateAnimationPanel()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !FAnimPanel) return;
    const bool animation = document->Kind() == TDocumentKind::Animation;
    // FPlayer is built together with FAnimPanel, so it exists whenever the panel does.
    if (!animation && FPlayer->GetPlaying()) FPlayer->Stop();
    FAnimPanel->setVisible(animation);
    if (!animation) {
        // An empty text hides the frame field in the status bar.
        FHost.StatusBar().SetFrame("");
        UpdateDirectionSection();
        return;
    }
    FitPanelHeight();
    {
        FUpdatingAnimation = true;
        // Clears the flag when the block ends, whichever way it ends.
        struct TReset {
            bool& Flag;
            ~TReset() { Flag = false; }
        } reset{FUpdatingAnimation};
        const int32_t remembered = FRangeCombo->currentIndex();
        // Blocks the box's signals, so clearing, refilling and reselecting call no
        // RangeComboChange.
        const QSignalBlocker block(FRangeCombo);
        // Most changes leave the tags alone: the items are rebuilt only when they differ.
        const std::vector<std::string> items = PlaybackRangeItems(*document);
        bool same = FRangeCombo->count() == static_cast<int>(items.size());
        for (size_t i = 0; same && i < items.size(); ++i)
            same = FRangeCombo->itemText(static_cast<int>(i)) == Q(items[i]);
        if (!same) {
            FRangeCombo->clear();
            for (const std::string& item : items) FRangeCombo->addItem(Q(item));
        }
        // The choice is kept across rebuilds where it can be; for example, a remembered 3 with
        // only 2 items left becomes 1.
        const int32_t index = std::clamp(remembered, 0, FRangeCombo->count() - 1);
        FRangeCombo->setCurrentIndex(index);
        // Item 0 maps to tag index -1, and item n to tag n-1.
        FPlayer->SetTagIndex(index - 1);
    }
    UpdateFrameControls();
    UpdateDirectionSection();
}

void TAnimationPart::UpdateFrameControls()
{
    const TSpriteDocument* document = FHost.Document();
    if (!document || !FFilmStrip) return;
    const int32_t current = FHost.Context()->FrameIndex();
    FHost.StatusBar().SetFrame(FramePositionText(document, current));
    // A current frame outside the strip's selection collapses the selection to that frame alone.
    if (current < FFilmStrip->GetRangeFrom() || current > FFilmStrip->GetRangeTo()) FFilmStrip->SetRange(current, current);
    // A frame index outside the document updates the status text but leaves the duration box as it
    // was.
    if (current < 0 || current >= document->FrameCount()) return;
    FUpdatingAnimation = true;
    // A duration typed for the frame shown before (playback moves on by itself) is not this one's.
    if (current != FDurationFrame) {
        FDurationFrame = current;
        DropTypedValue(FDurationSpin);
    }
    // Written while FUpdatingAnimation is set, so DurationChange does not send it back to the
    // document.
    ShowFieldValue(*FDurationSpin, document->GetFrame(current).Duration());
    FUpdatingAnimation = false;
}

void TAnimationPart::GoToFrame(int32_t AIndex)
{
    const TSpriteDocument* document = FHost.Document();
    if (!document) return;
    // Any floating content is committed before the current frame changes.
    FHost.CommitFloating();
    // Clamped to the document; for example, 12 in a document of 10 frames goes to frame 9.
    FHost.Context()->SetFrameIndex(std::clamp(AIndex, 0, document->FrameCount() - 1));
    UpdateFrameControls();
}

// Without a film strip or a document, the range is the current frame alone; otherwise
// SelectedFrameRange works it out from the strip's range and the frame count.
void TAnimationPart::SelectedFrames(int32_t& AFirst, int32_t& ALast) const
{
    const TToolContext* context = FHost.Context();
    const TSpriteDocument* document = FHost.Document();
    const int32_t current = context ? context->FrameIndex() : 0;
    if (!FFilmStrip || !document) {
        AFirst = ALast = current;
        return;
    }
    SelectedFrameRange(current, FFilmStrip->GetRangeFrom(), FFilmStrip->GetRangeTo(), document->FrameCount(), AFirst,
                       ALast);
}

// No current item (-1) and no box both give 0.
int32_t TAnimationPart::PlaybackRangeIndex() const { return FRangeCombo ? std::max(0, FRangeCombo->currentIndex()) : 0; }

void TAnimationPart::SetCheckView(TCheckView AView)
{
    if (FFilmStrip) FFilmStrip->SetCheckView(AView);
}

void TAnimationPart::FilmStripSelect(int32_t AFrame, bool AExtend)
{
    if (AExtend) {
        // An extended click selects from the current frame to the clicked one without moving the
        // current frame.
        FFilmStrip->SetRange(FHost.Context()->FrameIndex(), AFrame);
        // A refusal that asked for a range of frames.
        FHost.Context()->CheckRefusal();
        return;
    }
    // A plain click collapses the selection to the clicked frame and goes to it.
    FFilmStrip->SetRange(AFrame, AFrame);
    GoToFrame(AFrame);
}

// The clicked frame is not passed on; ActFrameDuration works from the selection.
void TAnimationPart::FilmStripDoubleClick(int32_t) { ActFrameDuration(); }

void TAnimationPart::TimelineSelectCel(int32_t ALayer, int32_t AFrame)
{
    // Floating content is committed before the layer changes; a negative AFrame changes only the
    // layer.
    FHost.CommitFloating();
    FHost.Context()->SetLayerIndex(ALayer);
    if (AFrame >= 0) GoToFrame(AFrame);
}

// ---- Playback ------------------------------------------------------------------------------

void TAnimationPart::ActPlayStop()
{
    const TSpriteDocument* document = FHost.Document();
    // Only animation documents play, and playback starts from the current frame.
    if (!document || !FPlayer || document->Kind() != TDocumentKind::Animation) return;
    if (FPlayer->GetPlaying()) FPlayer->Stop();
    else FPlayer->Play(FHost.Context()->FrameIndex());
}

void TAnimationPart::PlayerFrame(int32_t AFrame)
{
    // The preview and the strip's marker follow playback, while the context's current frame, the
    // one being edited, stays put.
    if (TPixelCanvasView* preview = FHost.PreviewView()) preview->SetFrameOverride(AFrame);
    if (FFilmStrip) FFilmStrip->SetPlayingFrame(AFrame);
}

void TAnimationPart::PlayerStateChange()
{
    // The button shows Pause while playing and Play while stopped.
    if (FPlayIcon) FPlayIcon->SetIcon(FPlayer->GetPlaying() ? TIconId::Pause : TIconId::Play);
    if (FPlayer->GetPlaying()) return;
    if (FMirrorPlaying) {
        FMirrorPlaying = false;
        if (TPixelCanvasView* preview = FHost.PreviewView()) preview->SetMirrorPreview(false);
    }
    // An override of -1 lets the preview show the current frame again.
    if (TPixelCanvasView* preview = FHost.PreviewView()) preview->SetFrameOverride(-1);
    if (FFilmStrip) FFilmStrip->SetPlayingFrame(-1);
}

void TAnimationPart::SpeedComboChange()
{
    const int32_t index = FSpeedCombo->currentIndex();
    const std::span<const TPreviewSpeed> speeds = PreviewSpeeds();
    // An index outside the speed list, such as -1 for an empty box, leaves the speed as it was.
    if (index >= 0 && index < static_cast<int32_t>(speeds.size())) FPlayer->SetSpeed(speeds[index].Factor);
}

void TAnimationPart::RangeComboChange()
{
    if (FUpdatingAnimation) return;
    FPlayer->SetTagIndex(FRangeCombo->currentIndex() - 1);
    // Restarting from the current frame puts the new range to use at once.
    if (FPlayer->GetPlaying()) FPlayer->Play(FHost.Context()->FrameIndex());
}

void TAnimationPart::LoopButtonClick() { FPlayer->SetLoop(FLoopButton->isChecked()); }

// ---- Navigation ----------------------------------------------------------------------------

void TAnimationPart::ActFirstFrame() { GoToFrame(0); }

void TAnimationPart::ActLastFrame()
{
    if (const TSpriteDocument* document = FHost.Document()) GoToFrame(document->FrameCount() - 1);
}

void TAnimationPart::ActPreviousFrame()
{
    // StepFrame works out the neighbour from the current index and the frame count.
    if (const TSpriteDocument* document = FHost.Document())
        GoToFrame(StepFrame(FHost.Context()->FrameIndex(), document->FrameCount(), -1));
}

void TAnimationPart::ActNextFrame()
{
    if (const TSpriteDocument* document = FHost.Document())
        GoToFrame(StepFrame(FHost.Context()->FrameIndex(), document->FrameCount(), 1));
}

// ---- Durations -----------------------------------------------------------------------------

void TAnimationPart::DurationChange()
{
    // Ignored while the controls are being filled from the document; otherwise the typed duration
    // goes to every selected frame.
    if (FUpdatingAnimation || !FHost.Document()) return;
    int32_t first = 0, last = 0;
    SelectedFrames(first, last);
    const int32_t duration = FDurationSpin->value();
    FHost.RunDocumentCommand([&] { Ops().SetDurations(first, last, duration); });
}

// ---- Frame recording -----------------------------------------------------------------------

void TAnimationPart::ActRecord()
{
    const TSpriteDocument* document = FHost.Document();
    // Turning recording off always works, and so does turning it on for a document that is not a
    // sheet; a sheet gets the error below instead.
    if (FRecording || !document || !document->Sheet().IsSheet()) {
        SetRecording(!FRecording);
        return;
    }
    FHost.ShowError(Translate("I fogli e i tileset non hanno frame da registrare"));
    // The tool column's record button follows the command's check.
    if (QAction* record = FHost.CommandAction("ActRecord")) record->setChecked(false);
}

void TAnimationPart::SetRecording(bool ARecording)
{
    if (ARecording == FRecording) return;
    FRecording = ARecording;
    // Each recording starts with no previous capture.
    FRecordPrevId = -1;
    if (ARecording) FRecordOnionBefore = FHost.OnionEnabled();
    // Onion skinning is forced on while recording and goes back afterwards to the state it had
    // before; for example, off before means on during and off after.
    FHost.SetOnionEnabled(ARecording || FRecordOnionBefore);
    if (FRecordBar) FRecordBar->setVisible(ARecording);
    if (QAction* record = FHost.CommandAction("ActRecord")) record->setChecked(ARecording);
    // Capturing a frame is enabled only while recording.
    if (QAction* capture = FHost.CommandAction("ActCaptureFrame")) capture->setEnabled(ARecording);
    FHost.SetStatusMessage(ARecording ? Translate("Registrazione: sposta o ruota i livelli, poi Crea frame (F9)") : "");
}

void TAnimationPart::ActCaptureFrame()
{
    TSpriteDocument* document = FHost.Document();
    if (!FRecording || !document) return;
    FHost.PrepareCommand();
    const int32_t current = FHost.Context()->FrameIndex();
    const int32_t currentId = document->GetFrame(current).Id();
    // The previous capture is found by its frame id, which still holds after inserted frames have
    // moved the indices; -1 before the first capture.
    const int32_t previous = FRecordPrevId >= 0 ? document->IndexOfFrameId(FRecordPrevId) : -1;
    // Without the box, frames are added at the end.
    const bool atEnd = !FRecordWhere || FRecordWhere->currentIndex() == 0;
    int32_t added = -1;
    // A refused command keeps the remembered capture as it was.
    if (!FHost.RunDocumentCommand([&] { added = Ops().RecordFrame(current, previous, atEnd); })) return;
    // The frame captured from becomes the previous capture for the next one.
    FRecordPrevId = currentId;
    GoToFrame(added);
    // The message counts frames from 1; for example, added index 4 reads as frame 5.
    FHost.SetStatusMessage(TranslateFmt("Frame %d registrato", added + 1));
}

} // namespace qm
