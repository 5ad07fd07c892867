// Test programs of the window-free core: GoogleTest's own main, run with a settings folder of
// their own, since every write of a file records itself there while it lasts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>


int main(int argc, char** argv)
{
    // Tests never touch the user's real settings. A settings folder under the system's temporary
    // folder is a test's already (a child test process started by a test keeps its parent's, so
    // that both see the same records of writes); any other gives way to a fresh one.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    const char* settings = std::getenv("XDG_CONFIG_HOME");
    const fs::path relative = settings ? fs::path(settings).lexically_normal().lexically_relative(temporary) : fs::path();
    std::string made;
    if (relative.empty() || *relative.begin() == "..") {
        std::string pattern = (temporary / "qm-core-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) {
            made = pattern;
            ::setenv("XDG_CONFIG_HOME", made.c_str(), 1);
        }
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!made.empty()) fs::remove_all(made, error);
    return result;
}
