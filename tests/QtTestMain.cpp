// Test programs of windows: one QApplication on the offscreen platform for every test.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Tests never touch the user's real settings.
    std::string pattern = "/tmp/qm-ui-test-XXXXXX";
    if (const char* folder = mkdtemp(pattern.data())) setenv("XDG_CONFIG_HOME", folder, 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (const char* folder = std::getenv("XDG_CONFIG_HOME"); folder && std::string(folder).starts_with("/tmp/qm-ui-test-"))
        std::filesystem::remove_all(folder);
    return result;
}
