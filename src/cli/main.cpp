// QuillmereCli: lists, exports and resizes project files and imports RPG Maker tilesets for
// build scripts, with no window.

#include <string>
#include <vector>

#include "cli/UCliProgram.h"

int main(int argc, char** argv)
{
    return qm::CliMain(std::vector<std::string>(argv + 1, argv + argc));
}
