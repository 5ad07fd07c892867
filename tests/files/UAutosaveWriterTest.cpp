#include "files/UAutosaveWriter.h"
#include "files/URecoveryStore.h"
#include "model/UDocumentCapture.h"
#include "model/USpriteDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ProjectTestUtils.h"

namespace qm::test {
namespace {

// The capture at the tick copies no pixels: every cel shares its storage with the captured one,
// and edits made afterwards (while a worker writes the capture) leave the capture as it was.
TEST(AutosaveCapture, SharesTheCelsAndKeepsTheDocumentAsItWasAtTheTick)
{
    const TScratchFolder folder;
    auto doc = MakeRichAnimation(folder.Path);
    const std::string atTheTick = ProjectText(*doc);
    auto capture = CaptureDocument(*doc);
    for (int32_t f = 0; f < doc->FrameCount(); ++f)
        for (int32_t l = 0; l < doc->LayerCount(); ++l) EXPECT_TRUE(doc->Cel(l, f).SharesPixels()) << f << " " << l;

    std::string written;
    std::thread worker([&] { written = ProjectText(*capture->Finish()); });
    for (int32_t f = 0; f < doc->FrameCount(); ++f)
        for (int32_t l = 0; l < doc->LayerCount(); ++l) {
            TPixelBuffer& cel = doc->Cel(l, f);
            if ((f + l) % 3 == 0) cel.Clear(1);
            else if ((f + l) % 3 == 1) cel.Data()[0] = 2;
            else cel.SetPixel(1, 1, 3);
        }
    worker.join();
    EXPECT_EQ(written, atTheTick);
    EXPECT_NE(ProjectText(*doc), atTheTick);
}


// The window shows "saved" only when no write is running; the report of a write's end must
// therefore come after its session stopped being busy, or the last write's report is skipped.
TEST(AutosaveWriter, ReportsTheEndOnlyOnceTheSessionIsNoLongerBusy)
{
    const TScratchFolder folder;
    TRecoveryStore store(folder.Path + "/recovery");
    TAutosaveWriter writer(store);
    const TSpriteDocument doc(TDocumentKind::Static, 4, 4);
    std::atomic<bool> reported = false, busyWhenReported = true, anyBusyWhenReported = true;
    std::string error = "not reported";
    writer.Start(7, CaptureDocument(doc), "", "a", 0, [&](int32_t AKey, const std::string& AError) {
        busyWhenReported = writer.Busy(AKey);
        anyBusyWhenReported = writer.AnyBusy();
        error = AError;
        reported = true;
    });
    writer.WaitAll();
    ASSERT_TRUE(reported);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(busyWhenReported);
    EXPECT_FALSE(anyBusyWhenReported);
    EXPECT_TRUE(store.HasSnapshot(7));
}

} // namespace
} // namespace qm::test
