// Test programs of windows: one QApplication on the offscreen platform for every test.

#include <gtest/gtest.h>

#include "shell/UAppInfo.h"
#include "shell/ui/USystemFonts.h"

#include <QApplication>
#include <QCursor>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include "support/TestPaths.h"

namespace {

// A move of the mouse without a button goes through the cursor's position, and moving it where
// it already is sends no event: a test that ends with the mouse on a spot would leave the next
// test (or its own repetition) without the move it makes there. Each test puts the cursor back
// where it found it.
class TCursorKeeper : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { FFound = QCursor::pos(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        QCursor::setPos(FFound);
        QApplication::processEvents();
    }
    QPoint FFound;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Tests never touch the user's real settings.
    std::string pattern = "/tmp/qm-ui-test-XXXXXX";
    if (const char* folder = mkdtemp(pattern.data())) setenv("XDG_CONFIG_HOME", folder, 1);
    QApplication app(argc, argv);
    // The fonts the editor ships, registered by the editor's own start-up step: found in the build
    // folder, where they lie beside the editor. Texts are measured in them, never in a fallback.
    qm::SetDataProgramFolder(QM_BINARY_DIR);
    const bool fonts = qm::RegisterStartupFonts();
    qm::SetDataProgramFolder("");
    if (!fonts) {
        std::cerr << "The bundled fonts are missing from " QM_BINARY_DIR "/fonts (scripts/setup installs them).\n";
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TCursorKeeper);
    const int result = RUN_ALL_TESTS();
    if (const char* folder = std::getenv("XDG_CONFIG_HOME"); folder && std::string(folder).starts_with("/tmp/qm-ui-test-"))
        std::filesystem::remove_all(folder);
    return result;
}
