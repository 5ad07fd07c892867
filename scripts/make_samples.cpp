// Build step: writes the sample projects into the folder given as the only argument.

#include "files/USampleDocuments.h"
#include "model/ULocalization.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_samples FOLDER\n";
        return 2;
    }
    try {
        qm::SetLanguage("it");
        qm::WriteSampleDocuments(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "make_samples: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
