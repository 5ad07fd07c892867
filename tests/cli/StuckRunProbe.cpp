// A test program, never shipped: the console program whose scripts have a function stuck() that
// no stop or limit reaches (support/StuckScripts.h), and whose exporter runs have a limit of one
// second instead of a minute. The backstop's test runs it as a build script would.

#include <string>
#include <vector>

#include "cli/UCliProgram.h"
#include "scripting/UScriptExporter.h"
#include "support/StuckScripts.h"

int main(int argc, char** argv)
{
    qm::test::GiveScriptsAStuckFunction();
    qm::SetDefaultScriptExportTimeoutMs(1000);
    return qm::CliMain(std::vector<std::string>(argv + 1, argv + argc));
}
