/*
 * Keeps one thread's answers for the length of an export run. The outermost TExportRunScope takes
 * a fresh id and opens the caches, and nested scopes only raise Depth. RunResolvedPath and
 * RunAnswer store their first answer while a scope is open and recompute every time outside one.
 * AtRunEnd queues work that runs as the outermost scope ends, before the caches are cleared.
 */
#include "export/UExportRunCache.h"

#include <atomic>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/UResolvedPath.h"

namespace qm {

namespace {

// Shared by all threads, so no two outermost scopes ever get the same id; the first id is 1, which
// leaves 0 to mean no scope.
std::atomic<uint64_t> LastScopeId{0};

struct TRunAnswers {
    // Depth counts open nested scopes on this thread; the caches below are valid only while it is
    // above 0.
    int Depth = 0;
    uint64_t ScopeId = 0;
    std::unordered_map<std::string, std::string> Resolved;
    std::unordered_map<std::string, std::string> Answered;
    // Not cleared when a scope ends, so the count spans runs.
    uint64_t Lookups = 0;
    std::vector<std::function<void()>> AtEnd;
};

TRunAnswers& Answers()
{
    thread_local TRunAnswers answers;
    return answers;
}

} // namespace

TExportRunScope::TExportRunScope()
{
    TRunAnswers& answers = Answers();
    if (answers.Depth++ == 0) answers.ScopeId = ++LastScopeId;
}

TExportRunScope::~TExportRunScope()
{
    TRunAnswers& answers = Answers();
    // What the run left for its end is done first, while its answers stand.
    if (answers.Depth == 1)
        for (const std::function<void()>& proc : std::exchange(answers.AtEnd, {})) {
            try {
                proc();
            } catch (...) {
                // The scope ends all the same; what failed reports nothing further.
            }
        }
    // Only the outermost end clears the caches; inner scopes leave them for the enclosing run.
    if (--answers.Depth == 0) {
        answers.ScopeId = 0;
        answers.Resolved.clear();
        answers.Answered.clear();
    }
}

std::string RunResolvedPath(const std::string& APath)
{
    TRunAnswers& answers = Answers();
    if (answers.Depth == 0) {
        ++answers.Lookups;
        return ResolvedPath(APath);
    }
    if (const auto known = answers.Resolved.find(APath); known != answers.Resolved.end()) return known->second;
    ++answers.Lookups;
    std::string resolved = ResolvedPath(APath);
    answers.Resolved.emplace(APath, resolved);
    return resolved;
}

void AtRunEnd(std::function<void()> AProc)
{
    TRunAnswers& answers = Answers();
    if (answers.Depth == 0) AProc();
    else answers.AtEnd.push_back(std::move(AProc));
}

bool RunSameFolder(const std::string& A, const std::string& B)
{
    // An empty path never matches, not even another empty one; equal texts skip resolving.
    return !A.empty() && !B.empty() && (A == B || RunResolvedPath(A) == RunResolvedPath(B));
}

std::string RunAnswer(const std::string& AQuestion, const std::function<std::string()>& AAnswer)
{
    TRunAnswers& answers = Answers();
    if (answers.Depth == 0) return AAnswer();
    if (const auto known = answers.Answered.find(AQuestion); known != answers.Answered.end()) return known->second;
    std::string answer = AAnswer();
    answers.Answered.emplace(AQuestion, answer);
    return answer;
}

uint64_t RunScopeId() { return Answers().ScopeId; }

uint64_t RunResolvedPathLookups() { return Answers().Lookups; }

} // namespace qm
