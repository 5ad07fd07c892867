#pragma once
// The scripts of the built-in, personal and extra folders: each "*.lua" file (the extension in
// any letter case) runs once in a
// fresh, time-limited runtime to read the descriptor it returns. Descriptors are kept until their
// file changes. The library is shared by threads (a batch worker may look a script up), so it
// is guarded by a mutex and hands out shared, read-only descriptors that stay valid after a
// rescan replaces them. A scan runs no script under that mutex: while one goes on in the
// background, the library answers at once with what has been read so far.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm {

enum class TScriptKind { Exporter, Command, Effect };
enum class TScriptParamKind { Text, Integer, Number, Boolean, Choice, Color, Layer, Tag, FileName, Folder, Point };

// The descriptor words: "exporter", "command", "effect" / "text", "integer", ... "point".
std::string ScriptKindWord(TScriptKind AKind);
std::string ScriptParamKindWord(TScriptParamKind AKind);

struct TScriptParam {
    std::string Id;
    TScriptParamKind Kind = TScriptParamKind::Text;
    std::string Caption;
    std::string Default;
    double MinValue = -1000000000;
    double MaxValue = 1000000000;
    std::vector<std::string> Choices;
    std::vector<std::string> ChoiceCaptions;
    std::string Anchor;
};

class TScriptInfo {
public:
    std::string Id;
    std::string FileName;
    bool Builtin = false;
    std::string Name;
    std::string Description;
    TScriptKind Kind = TScriptKind::Exporter;
    std::string MinVersion;
    // With its leading "."; only "^\.[A-Za-z0-9_-]{1,16}$" is accepted, anything else gives ".png".
    std::string Extension;
    std::vector<std::string> Documents;
    std::vector<TScriptParam> Params;
    bool Animated = false;
    bool Cyclic = false;
    bool MovesContent = false;
    bool NeedsShape = true;
    bool HasInks = false;
    int32_t DefaultFrames = 8;
    int32_t DefaultDuration = 100;
    std::string Error;
    int32_t ErrorLine = 0;
    std::string Stamp;

    std::string Folder() const;
    bool AllowsDocument(const std::string& AKindId) const;
    int32_t IndexOfParam(const std::string& AId) const;
    // Reads the descriptor from the file / from unsaved text named after the file. Failures
    // land in Error and ErrorLine; nothing is raised.
    // AStop, when given, stops the top level as the user's Stop does (the descriptor then holds
    // that error).
    void Reload(const std::atomic<bool>* AStop = nullptr);
    void ReloadFromCode(const std::string& ACode, const std::atomic<bool>* AStop = nullptr);

private:
    void Read(const std::string* ACode, const std::atomic<bool>* AStop);
};

using TScriptInfoPtr = std::shared_ptr<const TScriptInfo>;

class TScriptLibrary {
public:
    ~TScriptLibrary();
    void Configure(const std::string& ABuiltinFolder, const std::string& APersonalFolder,
                   const std::vector<std::string>& AExtraFolders);
    // Rescans on the caller's thread. While a scan runs in the background, that scan reads the
    // folders once more before it ends, and this returns at once.
    void Refresh();
    // Rescans on a thread of its own, so that the caller (the window) never waits for a script's
    // top level, which may run up to its limit; AReady is called on that thread once the library
    // holds the descriptors of that scan (after the scan running already, when there is one).
    void RefreshInBackground(std::function<void()> AReady);
    bool Refreshing() const { return FRefreshing.load(); }
    // Stops a scan running in the background (the top level being read hears it as a Stop) and
    // waits for its thread; what it had not read yet is read on the next need. True when a scan
    // was stopped before its end.
    bool StopRefresh();
    // The lookups below scan first when the folders have not been scanned yet; while a scan runs
    // in the background they never wait for it: they answer with what has been read so far.
    // Ignoring the case of ASCII letters; also a script whose descriptor failed. Null when none.
    // Runs no script: what has been read so far.
    TScriptInfoPtr Find(const std::string& AId);
    // Find for a run about to use the script: one that has not been read yet, or whose file
    // changed since it was read, is read now on the caller's thread, under the descriptor's
    // limit and AStop (the run's Stop, when it has one). Null when none, or when AStop ended
    // the read.
    TScriptInfoPtr FindForRun(const std::string& AId, const std::atomic<bool>* AStop);
    // True when the folders have been read whole and no script file has been added, changed or
    // removed since (no script runs to know it); false while a scan runs.
    bool UpToDate();
    // Sorted by Name, then Id, ignoring the case of a to z.
    std::vector<TScriptInfoPtr> All();
    // All() without failed descriptors and other kinds.
    std::vector<TScriptInfoPtr> OfKind(TScriptKind AKind);
    std::string BuiltinFolder();
    std::string PersonalFolder();
    // What the last scan could not read: one text per folder that exists but could not be listed
    // to its end, naming the folder in the user's language. The scripts read before the failure
    // are kept.
    std::vector<std::string> FolderErrors();

private:
    // Reads the folders; false when AStop ended it before the end (nothing of it is then kept
    // but the descriptors it read whole).
    bool Scan(const std::atomic<bool>& AStop);
    // Scans unless the folders have been scanned or a background scan runs.
    void EnsureScanned();
    std::vector<std::string> Folders();
    // The descriptor of APath as it is now: the one read before when its file is unchanged,
    // else read afresh; null when AStop ended the read.
    TScriptInfoPtr ReadScript(const std::string& APath, const std::string& AId, bool ABuiltin,
                              const std::atomic<bool>& AStop);
    void RunWorker();

    // FScripts, FFolderErrors, FScanned, FKnown; held only briefly, never while a script runs.
    std::mutex FMutex;
    // One scan at a time.
    std::mutex FScanMutex;
    // The folders also have a lock of their own: they are read while a scan runs.
    std::mutex FFolderMutex;
    // FWorker's state: FAgain, FReady.
    std::mutex FWorkerMutex;
    std::atomic<bool> FRefreshing{false};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FNever{false};
    std::atomic<bool> FStopped{false};
    bool FAgain = false;
    std::vector<std::function<void()>> FReady;
    std::thread FWorker;
    std::string FBuiltinFolder;
    std::string FPersonalFolder;
    std::vector<std::string> FExtraFolders;
    std::vector<TScriptInfoPtr> FScripts;
    // Every descriptor read, by its file's path in lower case, kept while its file is unchanged.
    std::map<std::string, TScriptInfoPtr> FKnown;
    std::vector<std::string> FFolderErrors;
    bool FScanned = false;
};

// The process-wide library, configured on first use with the built-in folder only.
TScriptLibrary& ScriptLibrary();
// The installed "scripts" data folder (InstalledDataFolder: beside the program or in
// ../share/quillmere/scripts).
std::string BuiltinScriptsFolder();
// The size-and-write-time stamp of a file; empty when it cannot be read.
std::string ScriptStamp(const std::string& AFileName);
// APath with its extension replaced by the script's (through the path API).
std::string WithScriptExtension(const std::string& APath, const TScriptInfo& AInfo);

// For tests only: called on the reading thread before each descriptor is read (before its top
// level runs), with the script's file name, so that a test can see where reads run and hold one
// there. Set or cleared only while no read runs; empty unless set here.
void SetScriptReadProbeForTesting(std::function<void(const std::string& AFileName)> AProbe);

} // namespace qm
