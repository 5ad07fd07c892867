#pragma once
// The commands that open a dialog and then change the document's size or content as one step:
// canvas size, resize, scale, generated rotations, array, outline, and the custom stamps; and
// what their dialogs offer next time.

#include "mainwindow/UWindowPart.h"
#include "operations/UOutline.h"
#include "operations/URotations.h"

#include <memory>
#include <string>
#include <vector>

namespace qm {

class TImagePart final : public TWindowPart {
public:
    explicit TImagePart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;

    void ActCanvasSize();
    void ActResizeDocument();
    void ActScaleDialog();
    void ActGenerateRotations();
    void ActArray();
    void ActOutline();
    void ActCreateStamp();
    void ActUseStamp();
    // The custom stamps' folder; in capture mode a private folder filled afresh with demo stamps.
    std::string StampsFolder();
    void UseStamp(const std::string& AName, const std::string& AFile);

private:
    // The film strip's chosen frames when the current frame lies among them, else the current frame.
    std::vector<int32_t> CommandFrameRange() const;

    TRotationOptions FLastRotation = TRotationOptions::Default();
    TOutlineOptions FOutlineOptions = TOutlineOptions::Default();
    TOutlineFrames FOutlineFrames = TOutlineFrames::Current;
    std::shared_ptr<std::string> FCaptureStamps;  // removed with the window
};

} // namespace qm
