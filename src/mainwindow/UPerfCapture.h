#pragma once
// The performance capture of "--perf=": fixed scenarios on synthetic documents, timed on the
// real window (its canvas, its pixel tools and its tabs), written as one JSON object.

#include "mainwindow/UWindowHost.h"

#include <string>

namespace qm {

class TPerfCapture {
public:
    explicit TPerfCapture(IWindowHost& AHost) : FHost(AHost) {}

    // Runs the scenarios and writes their JSON to AFileName.
    void Run(const std::string& AFileName);
    // Runs the capture once the window is up (a failure only ends it early), then ends the program.
    void RunAndQuit(const std::string& AFileName);

private:
    IWindowHost& FHost;
};

} // namespace qm
