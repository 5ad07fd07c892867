#pragma once
// What export runs ask the system again and again, answered once per run: where a path leads
// (ResolvedPath). Each output of a run compares the marks that the destination folder's record
// keeps, one per output written there, with its own project file, and every such mark names a
// project file through a path that only the system can resolve; a console command over a
// thousand projects into one folder would ask about every mark once per output, the square of
// its outputs. While a TExportRunScope lives on this thread, RunResolvedPath asks the system
// once per distinct path and answers the same path again from that answer.
//
// A scope lasts one run, no longer: a console command, the window's run of a document's targets,
// one WriteExport. What a run itself writes or makes never changes where a path it has asked
// about leads: it writes regular files and plain folders, never a link, and a path whose tail
// did not exist was folded as written, which is where it leads once that tail is made. Links
// changed by others between two runs are seen by the next run, which opens a scope of its own.

#include <cstdint>
#include <functional>
#include <string>

namespace qm {

// Opens the run's answers on this thread; a scope inside another shares the outer one's, which
// go when the outermost scope ends.
class TExportRunScope {
public:
    TExportRunScope();
    ~TExportRunScope();
    TExportRunScope(const TExportRunScope&) = delete;
    TExportRunScope& operator=(const TExportRunScope&) = delete;
};

// ResolvedPath(APath), from the run's answer when a scope is open and the system was asked about
// that path already.
std::string RunResolvedPath(const std::string& APath);

// Has AProc run as the outermost scope on this thread ends (by an error too: what it throws is
// dropped), before the run's answers go; at once outside a scope.
void AtRunEnd(std::function<void()> AProc);

// SameFolder(A, B) from the run's answers (RunResolvedPath).
bool RunSameFolder(const std::string& A, const std::string& B);

// The run's answer to AQuestion, a text that names the question and everything its answer depends
// on but where paths lead: AAnswer's the first time the scope is asked, and every time outside a
// scope. AAnswer resolves paths through RunResolvedPath.
std::string RunAnswer(const std::string& AQuestion, const std::function<std::string()>& AAnswer);

// The open scope on this thread: a number no other outermost scope of the process had; 0 when
// none is open. What a module keeps for one run it keeps under this number.
uint64_t RunScopeId();

// How many times RunResolvedPath has asked the system on this thread (a scope's answers not
// counted): what a run's path lookups are, for the checks that they grow with its outputs alone.
uint64_t RunResolvedPathLookups();

} // namespace qm
