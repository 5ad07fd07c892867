#pragma once
// The Qt application of a benchmark program that shows widgets: made at the first call, on the
// offscreen platform unless QT_QPA_PLATFORM names another, with the settings and recovery
// snapshots in a private folder (AConfigFolder, else a fresh one). It is never destroyed: at exit
// Qt's own statics (the input devices and the fonts among them) go before a static object would,
// and an application destroyed after them touches what is gone.

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace qm::bench {

template <class TApplication = QApplication>
TApplication& BenchApplication(const char* AName, const std::string& AConfigFolder = {})
{
    static int argc = 1;
    static std::string name = AName;
    static char* argv[] = {name.data(), nullptr};
    static TApplication* app = [&] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        std::string config = AConfigFolder;
        if (config.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
            if (::mkdtemp(pattern.data())) config = pattern;
        }
        if (!config.empty()) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        return new TApplication(argc, argv);
    }();
    return *app;
}

} // namespace qm::bench
