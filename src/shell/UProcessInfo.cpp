#include "shell/UProcessInfo.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace qm {

namespace {

const auto GStart = std::chrono::steady_clock::now();

double StatusKiB(const char* AKey)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(AKey) + ":";
    while (std::getline(in, line))
        if (line.starts_with(key)) return std::stod(line.substr(key.size()));
    return 0;
}

} // namespace

double ProcessUptimeMilliseconds()
{
    // The process's own start time, from /proc; the module's stopwatch when it cannot be read.
    // /proc counts in clock ticks (10 ms), so a young process can read 0 there or less: the
    // stopwatch, started after the process, is the least the uptime can be.
    const double stopwatch = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - GStart).count();
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    std::ifstream uptime("/proc/uptime");
    double systemUp = 0;
    if (close != std::string::npos && (uptime >> systemUp)) {
        size_t pos = close + 2;
        for (int field = 3; field < 22 && pos != std::string::npos; ++field) pos = text.find(' ', pos) + 1;
        const double startTicks = std::stod(text.substr(pos));
        const long ticks = sysconf(_SC_CLK_TCK);
        if (ticks > 0) return std::max(stopwatch, (systemUp - startTicks / static_cast<double>(ticks)) * 1000.0);
    }
    return stopwatch;
}

double ProcessPrivateMiB()
{
    try {
        return StatusKiB("VmRSS") / 1024.0;
    } catch (...) {
        return 0;
    }
}

double ProcessPeakMiB()
{
    try {
        return StatusKiB("VmHWM") / 1024.0;
    } catch (...) {
        return 0;
    }
}

double MemoryManagerMiB()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
}

} // namespace qm
