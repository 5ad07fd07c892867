// A test program, never shipped: the console program whose commands wait for folders other runs
// hold up to the limit given in milliseconds as its first argument, so that a test sees a whole
// wait end without waiting a minute.

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/UCliProgram.h"

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    return qm::CliMain(std::vector<std::string>(argv + 2, argv + argc), nullptr, nullptr,
                       std::chrono::milliseconds(std::atoi(argv[1])));
}
