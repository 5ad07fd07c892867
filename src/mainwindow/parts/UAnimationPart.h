#pragma once
// The animation panel along the bottom of the centre area (playback controls, the film strip and
// the cel timeline), the player that plays the document in the preview, frame durations and frame
// recording (UAnimationPart.cpp); the commands on frames, cels, tags and directions, with the
// "Direzioni" side panel (UAnimationPartFrames.cpp).

#include "mainwindow/UWindowPart.h"

#include "views/core/UViewFilters.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QToolButton;
class QSpinBox;

namespace qm {

class TAnimationPlayer;
class TAnimationPlayerTimer;
class TDirectionRose;
class TFillRect;
class TFilmStrip;
class TFrameOps;
class TPixelIcon;
class TSpriteFrame;
class TTimelineView;
class TWrapRowLayout;
enum class TCelAction;
enum class TFacing : uint8_t;

class TAnimationPart final : public TWindowPart, public IAnimationFrames {
public:
    explicit TAnimationPart(IWindowHost& AHost);
    ~TAnimationPart() override;

    void AddMenuCommands(TMenuCommands& ACommands) override;
    // The "Direzioni" side panel.
    void BuildWidgets() override;
    // The animation panel and the record bar, docked into the centre area once the window has laid
    // it out; the part's actions.
    void MenusBuilt() override;
    void SessionBound() override;
    void DocumentChanged() override { UpdateAnimationPanel(); }
    void Retranslated() override { UpdateAnimationPanel(); }
    void KeysChanged() override { UpdateCommandHints(); }
    void Release() override;

    // The player stops and lets go of its timer and handlers, before the views it drives go.
    void ReleasePlayer();
    void StopPlayback() override;

    // Shows the panel for animations only and fills it from the document.
    void UpdateAnimationPanel();
    // The duration box, the status bar's frame field and the film strip's range follow the current frame.
    void UpdateFrameControls();
    void GoToFrame(int32_t AIndex) override;
    void SelectedFrames(int32_t& AFirst, int32_t& ALast) const override;
    int32_t PlaybackRangeIndex() const override;
    void ReportLinkedFrames(const std::vector<int32_t>& AFrames, const std::vector<int32_t>& ALayers) override;
    // The film strip shows its thumbnails through the colour check of the canvas.
    void SetCheckView(TCheckView AView);
    void FilmStripSelect(int32_t AFrame, bool AExtend);
    void SetRecording(bool ARecording);

    void ActPlayStop();
    void ActFirstFrame();
    void ActPreviousFrame();
    void ActNextFrame();
    void ActLastFrame();
    void ActRecord();
    void ActCaptureFrame();
    void ActNewFrame();
    void ActDuplicateFrame();
    void ActDuplicateFrameLinked();
    void ActDeleteFrame();
    void ActMoveFramesEarlier();
    void ActMoveFramesLater();
    void ActFrameDuration();
    void ActCopyFrames();
    void ActPasteFrames();
    void ActCopyPreviousFrame();
    void ActFlipFramesHorizontal();
    void ActFlipFramesVertical();
    void ActNewTag();
    void ActEditTag();
    void ActDeleteTag();
    void ActDirections();
    void ActRecognizeDirections();
    void ActConvertToAnimation();
    void ActRenameAnimation();

    TAnimationPlayer* Player() const { return FPlayer.get(); }
    TFilmStrip* FilmStrip() const { return FFilmStrip; }
    TTimelineView* TimelineView() const { return FTimeline; }
    QWidget* AnimPanel() const;
    QWidget* RecordBar() const;
    bool IsRecording() const { return FRecording; }
    bool MirrorPlaying() const { return FMirrorPlaying; }
    size_t FrameClipboardCount() const { return FFrameClipboard.size(); }
    TDirectionRose* DirectionRose() const { return FDirectionRose; }
    QComboBox* DirectionCombo() const { return FDirectionCombo; }

private:
    void BuildAnimationPanel(QWidget* AParent);
    void BuildRecordBar(QWidget* AParent);
    // The panel's height for the document's layers and the lines its control row takes.
    void FitPanelHeight();
    void PlayerFrame(int32_t AFrame);
    void PlayerStateChange();
    void FilmStripDoubleClick(int32_t AFrame);
    void FilmStripMove(int32_t AFrom, int32_t ATo, int32_t ADest);
    void TimelineSelectCel(int32_t ALayer, int32_t AFrame);
    void TimelineCelAction(TCelAction AAction, int32_t ALayer, int32_t AFrame, const std::vector<int32_t>& AFrames);
    void SpeedComboChange();
    void RangeComboChange();
    void LoopButtonClick();
    void DurationChange();
    void FlipSelectedFrames(bool AHorizontal);
    // The tag holding the current frame; -1, told on the status line, when there is none.
    int32_t CurrentTagIndex();
    void DirectionPick(TFacing AFacing);
    void DirectionComboChange();
    void UpdateDirectionSection();
    // Runs a frame operation that returns the first of ACount frames it made or moved; when it
    // ran, those frames are selected and the first becomes current.
    void RunAndSelect(int32_t ACount, const std::function<int32_t(TFrameOps&)>& AEdit);
    // The frame operations on the active document.
    TFrameOps Ops() const;
    // Asks for one line of text; false when cancelled. The answer comes back trimmed.
    bool AskText(const std::string& ATitle, const std::string& APrompt, std::string& AValue);

    std::unique_ptr<TAnimationPlayer> FPlayer;
    std::unique_ptr<TAnimationPlayerTimer> FPlayerTimer;
    TFillRect* FAnimPanel = nullptr;
    // The control row's layout, which wraps it onto more lines where the panel is narrow.
    TWrapRowLayout* FAnimRow = nullptr;
    TFilmStrip* FFilmStrip = nullptr;
    TTimelineView* FTimeline = nullptr;
    TPixelIcon* FPlayIcon = nullptr;
    QToolButton* FLoopButton = nullptr;
    QToolButton* FOnionButton = nullptr;
    // The row's buttons that run a menu command: their hints name the key the command has now.
    struct TCommandButton {
        QToolButton* Button;
        const char* Caption;
        const char* Command;
    };
    std::vector<TCommandButton> FCommandButtons;
    void UpdateCommandHints();
    QComboBox* FSpeedCombo = nullptr;
    QComboBox* FRangeCombo = nullptr;
    QSpinBox* FDurationSpin = nullptr;
    QCheckBox* FCopyPrevious = nullptr;
    std::vector<std::unique_ptr<TSpriteFrame>> FFrameClipboard;
    bool FUpdatingAnimation = false;
    // The frame whose duration the duration box shows.
    int32_t FDurationFrame = -1;
    bool FMirrorPlaying = false;
    bool FRecording = false;
    int32_t FRecordPrevId = -1;
    bool FRecordOnionBefore = false;
    TFillRect* FRecordBar = nullptr;
    QComboBox* FRecordWhere = nullptr;
    TSidePanel* FDirectionSection = nullptr;
    QComboBox* FDirectionCombo = nullptr;
    TDirectionRose* FDirectionRose = nullptr;
};

} // namespace qm
