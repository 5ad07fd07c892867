#pragma once
// The hand-off between two launches of the editor, over a local socket that only this user can
// reach: a launch offers its paths to the editor already running, which answers 1 once it has
// taken them.

#include <functional>
#include <string>
#include <vector>

namespace qm {

using TFilesReceivedProc = std::function<void(const std::vector<std::string>& APaths)>;

// The per-user folder of the socket and the lock file: $XDG_RUNTIME_DIR/quillmere, or a 0700
// folder of ours in the temporary folder when that variable is unset.
std::string SingleInstanceFolder();
// Runs AProc holding the instance lock (waits at most 2000 ms, then runs it anyway).
void WithInstanceMutex(const std::function<void()>& AProc);

// False at once for no paths; true only when a running editor took the paths.
bool SendFilesToRunningInstance(const std::vector<std::string>& APaths);
// The raw exchange: sends magic, size and text, and answers the reply code (0 on any failure).
uint32_t SendToRunningInstanceWin(uint32_t AMagic, const std::u16string& AText, int ATimeoutMs = 5000);

// This process becomes the listener unless it already is or another editor listens. Paths reach
// AOnFiles later on the user-interface thread: only existing regular files, at least one.
void StartListening(TFilesReceivedProc AOnFiles);
// Delivers what was accepted but not yet handed on, then stops listening.
void StopListening();
bool IsListening();

} // namespace qm
