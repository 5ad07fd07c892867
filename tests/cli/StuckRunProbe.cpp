// A test program, never shipped: the console program whose scripts have the functions stuck()
// and stuckPastLimit() that no stop or limit reaches (support/StuckScripts.h). The backstop's
// test runs it as a build script would.

#include <string>
#include <vector>

#include "cli/UCliProgram.h"
#include "support/StuckScripts.h"

int main(int argc, char** argv)
{
    qm::test::GiveScriptsAStuckFunction();
    return qm::CliMain(std::vector<std::string>(argv + 1, argv + argc));
}
