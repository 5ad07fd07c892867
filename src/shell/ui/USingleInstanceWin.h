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

// NotTaken at once for no paths, and when no editor runs or none answered: the launch then
// starts its own editor. Refused when the running editor found a file it cannot open.
enum class THandOffResult { NotTaken, Taken, Refused };
THandOffResult SendFilesToRunningInstance(const std::vector<std::string>& APaths);
// The raw exchange: sends magic, size and text, and answers the reply code (0 on any failure).
uint32_t SendToRunningInstanceWin(uint32_t AMagic, const std::u16string& AText, int ATimeoutMs = 5000);

// This process becomes the listener unless it already is or another editor listens. The paths
// of a hand-off reach AOnFiles later on the user-interface thread, all of them in their order
// (those that cannot be opened too, for the window to say so), once no modal dialog and no menu
// is open and AHeld (when given) answers false; they are checked (CheckOpenPath) before the
// hand-off is answered, and the answer says whether some cannot be opened.
void StartListening(TFilesReceivedProc AOnFiles, std::function<bool()> AHeld = {});
// What made AHeld answer true has gone: the files that wait for it go on (once no dialog and no
// menu is open).
void HandOnWaitingFiles();
// Delivers what was accepted but not yet handed on, then stops listening.
void StopListening();
bool IsListening();

// For tests only: the user id a peer must have (the listener's check) and the one the socket
// must belong to (the launch's check); both are this process's user unless set here. A negative
// value restores it.
void SetHandOffUidsForTesting(long APeerUid, long ASocketOwnerUid);

} // namespace qm
