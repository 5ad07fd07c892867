/*
 * Reads Lua script files into descriptors and keeps a library of them drawn from several folders.
 * Each script runs in its own runtime with a two-second limit, and the table it returns supplies
 * its name, kind, parameters and required functions; any failure is stored in the descriptor's
 * Error instead of being thrown. TScriptLibrary scans the builtin folder first, then the personal
 * folder, then the extra folders, and a later file with the same id replaces an earlier one.
 * Descriptors are cached by lowercased path and reused while the file's size and write time match.
 * FMutex guards the script lists, FFolderMutex the folder paths and FWorkerMutex the background
 * refresh flags, while FScanMutex lets only one scan run at a time.
 */
#include "scripting/UScriptLibrary.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "model/UAtomicFile.h"
#include "model/ULocalization.h"
#include "model/UTextUtils.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptRegex.h"
#include "shell/UAppInfo.h"

namespace qm {

namespace {

namespace fs = std::filesystem;

// Used with StoredName and TryParseStoredName to convert between TScriptKind and the word a script
// gives in its kind field.
const std::array<std::string_view, 3> kKindWords = {"exporter", "command", "effect"};
const std::array<std::string_view, 11> kParamWords = {"text", "integer", "number", "boolean", "choice", "color",
                                                       "layer", "tag",  "file",   "folder",  "point"};

// A function-local static, so the probe exists on first use. It stays empty unless
// SetScriptReadProbeForTesting sets it, and Read calls it with the file name only when it is set.
std::function<void(const std::string&)>& ReadProbe()
{
    static std::function<void(const std::string&)> probe;
    return probe;
}

// Takes a copy and lowercases only ASCII letters, so comparisons built on it are ASCII
// case-insensitive.
std::string LowerAsciiText(std::string AText)
{
    for (char& c : AText) c = LowerAscii(c);
    return AText;
}

// "name", "description" and "label": a text, or a table of texts by language.
std::string LocalisedText(TLuaRuntime& ARuntime, int32_t ATable, const std::string& AKey)
{
    // GetField pushes the field's value, and each branch below pops it exactly once before
    // returning or throwing.
    const int32_t type = ARuntime.GetField(ATable, AKey);
    if (type == LUA_TNIL) {
        ARuntime.Pop(1);
        return {};
    }
    if (type == LUA_TSTRING) {
        std::string text = ARuntime.StringAt(-1);
        ARuntime.Pop(1);
        return text;
    }
    if (type != LUA_TTABLE) {
        ARuntime.Pop(1);
        throw std::runtime_error(TranslateFmt("campo «%s»: atteso un testo", AKey));
    }
    // Absolute index of the table, so it stays valid while more values are pushed.
    const int32_t texts = LuaApi.lua_gettop(ARuntime.Current());
    // Lookup order is the current language, then "en", then the first string key in
    // case-insensitive order. An empty translation counts as missing and falls through to the next
    // step.
    std::string text = ARuntime.TableString(texts, CurrentLanguage(), "");
    if (text.empty()) text = ARuntime.TableString(texts, "en", "");
    // Example: with {fr="Bonjour", De="Hallo"} and neither the current language nor "en" present,
    // the keys sort as "De" before "fr", so the result is "Hallo".
    if (text.empty()) {
        std::vector<std::string> keys;
        lua_State* L = ARuntime.Current();
        LuaApi.lua_pushnil(L);
        while (LuaApi.lua_next(L, texts)) {
            if (LuaApi.lua_type(L, -2) == LUA_TSTRING && LuaApi.lua_type(L, -1) == LUA_TSTRING) {
                // Converts a copy of the key, so the key itself stays untouched on the stack for
                // the next lua_next.
                LuaApi.lua_pushvalue(L, -2);
                keys.push_back(ARuntime.StringAt(-1));
                ARuntime.Pop(1);
            }
            // Pops the value and leaves the key, which lua_next needs to step to the next pair.
            ARuntime.Pop(1);
        }
        std::sort(keys.begin(), keys.end(),
                  [](const std::string& A, const std::string& B) { return LowerAsciiText(A) < LowerAsciiText(B); });
        // When the table has no string-keyed string values, the result stays empty.
        if (!keys.empty()) text = ARuntime.TableString(texts, keys.front(), "");
    }
    ARuntime.Pop(1);
    return text;
}

bool HasFunction(TLuaRuntime& ARuntime, int32_t ATable, const std::string& AKey)
{
    // Any value other than a function, nil included, gives false.
    const bool function = ARuntime.GetField(ATable, AKey) == LUA_TFUNCTION;
    ARuntime.Pop(1);
    return function;
}

// ATable is the absolute stack index of one params entry, and APosition is its 1-based position,
// used only in error messages.
TScriptParam ReadParam(TLuaRuntime& ARuntime, int32_t ATable, int32_t APosition)
{
    TScriptParam param;
    param.Id = ARuntime.TableString(ATable, "id", "");
    if (param.Id.empty()) throw std::runtime_error(TranslateFmt("params[%d]: manca id", APosition));
    // These ids are rejected as parameter ids.
    if (param.Id == "scale" || param.Id == "fileName" || param.Id == "baseName")
        throw std::runtime_error(TranslateFmt("params[%d]: l'id «%s» è riservato", APosition, param.Id));
    const std::string kind = ARuntime.TableString(ATable, "kind", "text");
    if (!TryParseStoredName(kParamWords, kind, param.Kind))
        throw std::runtime_error(TranslateFmt("params[%d]: tipo sconosciuto %s", APosition, kind));
    // A missing or empty label falls back to the id.
    param.Caption = LocalisedText(ARuntime, ATable, "label");
    if (param.Caption.empty()) param.Caption = param.Id;
    const int32_t type = ARuntime.GetField(ATable, "default");
    // A string default is kept as it is. Any other non-nil value, such as a number or boolean, is
    // stored as its display text.
    if (type == LUA_TSTRING) param.Default = ARuntime.StringAt(-1);
    else if (type != LUA_TNIL) param.Default = ARuntime.DisplayAt(-1);
    ARuntime.Pop(1);
    param.Anchor = ARuntime.TableString(ATable, "anchor", "");
    // Without min or max the range is -1000000000 to 1000000000.
    param.MinValue = ARuntime.TableNumber(ATable, "min", -1000000000);
    param.MaxValue = ARuntime.TableNumber(ATable, "max", 1000000000);
    if (ARuntime.GetField(ATable, "choices") == LUA_TTABLE) {
        const int32_t choices = LuaApi.lua_gettop(ARuntime.Current());
        const int32_t count = ARuntime.RawLength(choices);
        // A string entry serves as both id and caption. A table entry supplies an id and a
        // localised label. Entries of any other type are skipped, so Choices and ChoiceCaptions
        // always stay the same length.
        for (int32_t i = 1; i <= count; ++i) {
            const int32_t entry = ARuntime.GetIndex(choices, i);
            if (entry == LUA_TSTRING) {
                param.Choices.push_back(ARuntime.StringAt(-1));
                param.ChoiceCaptions.push_back(param.Choices.back());
            } else if (entry == LUA_TTABLE) {
                const int32_t item = LuaApi.lua_gettop(ARuntime.Current());
                param.Choices.push_back(ARuntime.TableString(item, "id", ""));
                std::string caption = LocalisedText(ARuntime, item, "label");
                param.ChoiceCaptions.push_back(caption.empty() ? param.Choices.back() : caption);
            }
            ARuntime.Pop(1);
        }
    }
    // Pops the choices field whatever its type, because GetField pushed it even when it was not a
    // table.
    ARuntime.Pop(1);
    if (param.Kind == TScriptParamKind::Choice) {
        if (param.Choices.empty())
            throw std::runtime_error(TranslateFmt("params[%d]: una scelta senza choices", APosition));
        // A choice parameter with no default starts at its first choice.
        if (param.Default.empty()) param.Default = param.Choices.front();
    }
    return param;
}

// An empty extension stays empty so that Read can later give exporters ".png". A missing leading
// dot is added, so "svg" becomes ".svg". Anything else that fails the pattern becomes ".png":
// "tar.gz" becomes ".tar.gz", which fails because of its second dot.
std::string CheckedExtension(std::string AText)
{
    if (AText.empty()) return AText;
    if (AText[0] != '.') AText.insert(0, ".");
    static const TRegex safe(R"(^\.[A-Za-z0-9_-]{1,16}$)");
    return safe.Match(AText) ? AText : ".png";
}

} // namespace

std::string ScriptKindWord(TScriptKind AKind) { return StoredName(kKindWords, AKind); }

std::string ScriptParamKindWord(TScriptParamKind AKind) { return StoredName(kParamWords, AKind); }

// The folder that holds the script file. It is also given to the runtime as the script folder.
std::string TScriptInfo::Folder() const { return fs::path(FileName).parent_path().string(); }

bool TScriptInfo::AllowsDocument(const std::string& AKindId) const
{
    // An empty Documents list means the script accepts every document kind.
    return Documents.empty() || std::find(Documents.begin(), Documents.end(), AKindId) != Documents.end();
}

int32_t TScriptInfo::IndexOfParam(const std::string& AId) const
{
    // Returns the first parameter with that exact id, or -1 if there is none.
    for (size_t i = 0; i < Params.size(); ++i)
        if (Params[i].Id == AId) return static_cast<int32_t>(i);
    return -1;
}

void TScriptInfo::Reload(const std::atomic<bool>* AStop) { Read(nullptr, AStop); }

// Runs ACode in place of the file, but still uses FileName for the script folder and the chunk
// name.
void TScriptInfo::ReloadFromCode(const std::string& ACode, const std::atomic<bool>* AStop) { Read(&ACode, AStop); }

void TScriptInfo::Read(const std::string* ACode, const std::atomic<bool>* AStop)
{
    if (const auto& probe = ReadProbe()) probe(FileName);
    // Resets the descriptor first, so a failed read leaves Name equal to Id and empty params,
    // documents, extension and description.
    Name = Id;
    Description.clear();
    Error.clear();
    Extension.clear();
    ErrorLine = 0;
    Params.clear();
    Documents.clear();
    // Used as the chunk name, so a script error can be matched to this file below.
    const std::string fileName = fs::path(FileName).filename().string();
    try {
        TLuaRuntime runtime;
        InstallScriptApi(runtime);
        runtime.SetScriptFolder(Folder());
        runtime.SetTimeoutMs(2000);
        // If the stop flag is already raised, the interrupt is set at once. Otherwise the progress
        // callback checks the flag while the script runs.
        if (AStop) {
            runtime.SetStopFlag(AStop);
            runtime.SetInterrupt(AStop->load());
            runtime.SetOnProgress([AStop](TLuaRuntime&, bool& AStopNow) {
                if (AStop->load()) AStopNow = true;
            });
        }
        // Both calls expect one return value, which must be the describing table.
        if (ACode) runtime.Run(*ACode, fileName, 1);
        else runtime.RunFile(FileName, 1);
        if (runtime.ArgType(-1) != LUA_TTABLE)
            throw std::runtime_error(Translate("lo script deve restituire una tabella che lo descrive"));
        // Absolute index of the returned table, which stays at the bottom of the values pushed
        // below.
        const int32_t table = runtime.ArgCount();
        const std::string name = LocalisedText(runtime, table, "name");
        Name = name.empty() ? Id : name;
        Description = LocalisedText(runtime, table, "description");
        const std::string kind = runtime.TableString(table, "kind", "");
        if (!TryParseStoredName(kKindWords, kind, Kind))
            throw std::runtime_error(
                TranslateFmt("kind deve essere \"exporter\", \"command\" o \"effect\", non «%s»", kind));
        // Stored as given, with no check.
        MinVersion = runtime.TableString(table, "minVersion", "");
        Extension = CheckedExtension(runtime.TableString(table, "extension", ""));
        if (runtime.GetField(table, "documents") == LUA_TTABLE) {
            const int32_t documents = runtime.ArgCount();
            const int32_t count = runtime.RawLength(documents);
            for (int32_t i = 1; i <= count; ++i) {
                const int32_t type = runtime.GetIndex(documents, i);
                // Entries that are neither strings nor numbers become empty strings, so the list
                // keeps one entry per position.
                Documents.push_back(type == LUA_TSTRING || type == LUA_TNUMBER ? runtime.StringAt(-1) : "");
                runtime.Pop(1);
            }
        }
        // Pops the documents field whatever its type.
        runtime.Pop(1);
        if (runtime.GetField(table, "params") == LUA_TTABLE) {
            const int32_t params = runtime.ArgCount();
            const int32_t count = runtime.RawLength(params);
            for (int32_t i = 1; i <= count; ++i) {
                // Each params entry must be a table. The first entry that is not aborts the read
                // with its position.
                if (runtime.GetIndex(params, i) != LUA_TTABLE)
                    throw std::runtime_error(TranslateFmt("params[%d]: attesa una tabella", i));
                Params.push_back(ReadParam(runtime, runtime.ArgCount(), i));
                runtime.Pop(1);
            }
        }
        runtime.Pop(1);
        switch (Kind) {
        case TScriptKind::Exporter:
            if (!HasFunction(runtime, table, "export"))
                throw std::runtime_error(Translate("un exporter deve avere la funzione export(doc, out, params)"));
            // An exporter that names no valid extension writes ".png".
            if (Extension.empty()) Extension = ".png";
            break;
        case TScriptKind::Command:
            if (!HasFunction(runtime, table, "run"))
                throw std::runtime_error(Translate("un comando deve avere la funzione run(doc, params)"));
            break;
        case TScriptKind::Effect:
            if (!HasFunction(runtime, table, "render"))
                throw std::runtime_error(Translate("un effetto deve avere la funzione render(input, frame, out)"));
            HasInks = HasFunction(runtime, table, "inks");
            Animated = runtime.TableBoolean(table, "animated", false);
            // cyclic defaults to the value of animated.
            Cyclic = runtime.TableBoolean(table, "cyclic", Animated);
            MovesContent = runtime.TableBoolean(table, "movesContent", false);
            NeedsShape = runtime.TableBoolean(table, "needsShape", true);
            // frames defaults to 8 and is clamped to 2..64, so 100 gives 64. duration defaults to
            // 100 and is clamped to 10..10000.
            DefaultFrames = static_cast<int32_t>(std::clamp<int64_t>(runtime.TableInteger(table, "frames", 8), 2, 64));
            DefaultDuration =
                static_cast<int32_t>(std::clamp<int64_t>(runtime.TableInteger(table, "duration", 100), 10, 10000));
            break;
        }
        for (size_t i = 0; i < Params.size(); ++i) {
            const TScriptParamKind kind = Params[i].Kind;
            const auto position = static_cast<int32_t>(i + 1);
            if (Kind == TScriptKind::Effect) {
                // Effects accept only integer, boolean, choice, color and point parameters. Point
                // parameters are accepted only in effects.
                if (kind != TScriptParamKind::Integer && kind != TScriptParamKind::Boolean &&
                    kind != TScriptParamKind::Choice && kind != TScriptParamKind::Color &&
                    kind != TScriptParamKind::Point)
                    throw std::runtime_error(TranslateFmt("params[%d]: un effetto non ha parametri di tipo %s",
                                                          position, ScriptParamKindWord(kind)));
            } else if (kind == TScriptParamKind::Point) {
                throw std::runtime_error(TranslateFmt("params[%d]: i punti valgono solo negli effetti", position));
            }
        }
    } catch (const ELuaScriptError& E) {
        Error = E.what();
        // ErrorLine is set only when the error was raised in this script's own chunk, compared
        // case-insensitively. Otherwise it stays 0.
        if (SameTextAscii(E.Script(), fileName)) ErrorLine = E.Line();
    } catch (const std::exception& E) {
        Error = E.what();
    }
}

// Stops and joins any background refresh before the members it uses are destroyed.
TScriptLibrary::~TScriptLibrary() { StopRefresh(); }

void TScriptLibrary::Configure(const std::string& ABuiltinFolder, const std::string& APersonalFolder,
                               const std::vector<std::string>& AExtraFolders)
{
    // Joins the worker first, so no background scan goes on reading the old folders.
    StopRefresh();
    {
        std::lock_guard folders(FFolderMutex);
        FBuiltinFolder = ABuiltinFolder;
        FPersonalFolder = APersonalFolder;
        FExtraFolders = AExtraFolders;
    }
    std::lock_guard lock(FMutex);
    // The next lookup rescans. Until then, the scripts from the old folders stay visible.
    FScanned = false;
}

void TScriptLibrary::Refresh()
{
    {
        std::lock_guard worker(FWorkerMutex);
        // While a background refresh runs, this only asks it for one more pass and returns without
        // waiting.
        if (FRefreshing) {
            FAgain = true;
            return;
        }
    }
    // FNever is a stop flag that is never raised, so this scan always runs to the end.
    Scan(FNever);
}

void TScriptLibrary::RefreshInBackground(std::function<void()> AReady)
{
    {
        std::lock_guard worker(FWorkerMutex);
        // The handler is queued even when a refresh is already running. It is then called after
        // that worker's last pass.
        if (AReady) FReady.push_back(std::move(AReady));
        if (FRefreshing) {
            FAgain = true;
            return;
        }
        FRefreshing = true;
        FAgain = false;
    }
    // A thread that has ended, at most finishing its calls of the ready handlers.
    if (FWorker.joinable()) FWorker.join();
    // The new worker starts only after the previous one has been joined.
    FWorker = std::thread([this] { RunWorker(); });
}

void TScriptLibrary::RunWorker()
{
    std::vector<std::function<void()>> ready;
    for (;;) {
        // FStopped records whether the scan was cut short by FStop.
        FStopped = !Scan(FStop);
        std::lock_guard worker(FWorkerMutex);
        // A request made during the pass asks for one more scan, unless a stop was raised.
        if (FAgain && !FStop) {
            FAgain = false;
            continue;
        }
        FAgain = false;
        FRefreshing = false;
        // Takes the handlers under the lock and then calls them outside it, on the worker thread.
        // They are called even when the scan was stopped.
        ready.swap(FReady);
        break;
    }
    for (const auto& handler : ready) handler();
}

bool TScriptLibrary::StopRefresh()
{
    // Returns false with no worker, or when called from the worker itself, such as from a ready
    // handler, where join would never return.
    if (!FWorker.joinable() || FWorker.get_id() == std::this_thread::get_id()) return false;
    TLuaRuntime::RaiseStopFlag(FStop);
    FWorker.join();
    FStop = false;
    // True only if the last background scan was stopped before it finished. Reading it clears it.
    return FStopped.exchange(false);
}

void TScriptLibrary::EnsureScanned()
{
    {
        std::lock_guard lock(FMutex);
        // During a background refresh it does not scan, and lookups see the descriptors that
        // ReadScript has added so far.
        if (FScanned || FRefreshing) return;
    }
    Scan(FNever);
}

TScriptInfoPtr TScriptLibrary::Find(const std::string& AId)
{
    EnsureScanned();
    TScriptInfoPtr found;
    std::lock_guard lock(FMutex);
    for (const TScriptInfoPtr& info : FScripts)
        if (SameTextAscii(info->Id, AId)) found = info;
    return found;
}

TScriptInfoPtr TScriptLibrary::FindForRun(const std::string& AId, const std::atomic<bool>* AStop)
{
    const TScriptInfoPtr found = Find(AId);
    // The script as a scan finds it now (a later folder's file of that name wins): unchanged,
    // it is the descriptor read before.
    std::string path;
    bool builtin = false;
    // Lists the folders again in scan order, so the last matching file wins and is builtin only
    // when it lies in folder 0.
    const std::vector<std::string> folders = Folders();
    for (size_t f = 0; f < folders.size(); ++f) {
        std::error_code error;
        if (folders[f].empty()) continue;
        for (auto it = fs::directory_iterator(folders[f], error); !error && it != fs::directory_iterator();
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (HasExtension(name, ".lua") && SameTextAscii(it->path().stem().string(), AId) &&
                it->is_regular_file(error)) {
                path = it->path().string();
                builtin = f == 0;
            }
        }
    }
    // With no file on disk, the library's descriptor is returned, which may be null.
    if (path.empty()) return found;
    // ReadScript returns the cached descriptor when the stamp is unchanged, and null if the stop
    // flag is raised.
    return ReadScript(path, fs::path(path).stem().string(), builtin, AStop ? *AStop : FNever);
}

bool TScriptLibrary::UpToDate()
{
    // Gives false while a background refresh runs and before the first scan.
    if (FRefreshing) return false;
    std::map<std::string, std::string> stamps;
    {
        std::lock_guard lock(FMutex);
        if (!FScanned) return false;
        for (const auto& [key, info] : FKnown) stamps[key] = info->Stamp;
    }
    size_t files = 0;
    for (const std::string& folder : Folders()) {
        std::error_code error;
        if (folder.empty()) continue;
        for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
             it.increment(error)) {
            if (!HasExtension(it->path().filename().string(), ".lua") || !it->is_regular_file(error)) continue;
            const auto known = stamps.find(LowerAsciiText(it->path().string()));
            // A new file, or one whose size or write time changed, makes the library stale.
            if (known == stamps.end() || known->second != ScriptStamp(it->path().string())) return false;
            ++files;
        }
    }
    // FKnown also holds files hidden by a later folder, so the counts match only when no known
    // file was deleted.
    return files == stamps.size();
}

std::vector<TScriptInfoPtr> TScriptLibrary::All()
{
    EnsureScanned();
    std::vector<TScriptInfoPtr> scripts;
    {
        std::lock_guard lock(FMutex);
        // Copied under the lock, so callers keep the pointers without holding it.
        scripts = FScripts;
    }
    // Sorts by name, then by id, both case-insensitive.
    std::stable_sort(scripts.begin(), scripts.end(), [](const TScriptInfoPtr& A, const TScriptInfoPtr& B) {
        const std::string nameA = LowerAsciiText(A->Name), nameB = LowerAsciiText(B->Name);
        if (nameA != nameB) return nameA < nameB;
        return LowerAsciiText(A->Id) < LowerAsciiText(B->Id);
    });
    return scripts;
}

std::vector<TScriptInfoPtr> TScriptLibrary::OfKind(TScriptKind AKind)
{
    std::vector<TScriptInfoPtr> scripts = All();
    // Scripts whose read failed are left out.
    std::erase_if(scripts, [&](const TScriptInfoPtr& A) { return !A->Error.empty() || A->Kind != AKind; });
    return scripts;
}

std::string TScriptLibrary::BuiltinFolder()
{
    std::lock_guard lock(FFolderMutex);
    return FBuiltinFolder;
}

std::string TScriptLibrary::PersonalFolder()
{
    std::lock_guard lock(FFolderMutex);
    return FPersonalFolder;
}

std::vector<std::string> TScriptLibrary::FolderErrors()
{
    EnsureScanned();
    std::lock_guard lock(FMutex);
    return FFolderErrors;
}

std::vector<std::string> TScriptLibrary::Folders()
{
    std::lock_guard lock(FFolderMutex);
    // Index 0 is always the builtin folder and index 1 the personal folder. Empty entries are kept
    // to hold those positions, and callers skip them.
    std::vector<std::string> folders = {FBuiltinFolder, FPersonalFolder};
    folders.insert(folders.end(), FExtraFolders.begin(), FExtraFolders.end());
    return folders;
}

TScriptInfoPtr TScriptLibrary::ReadScript(const std::string& APath, const std::string& AId, bool ABuiltin,
                                          const std::atomic<bool>& AStop)
{
    const std::string key = LowerAsciiText(APath);
    const std::string stamp = ScriptStamp(APath);
    {
        std::lock_guard lock(FMutex);
        const auto known = FKnown.find(key);
        // A cached descriptor is reused only while its stamp matches the file's current size and
        // write time.
        if (known != FKnown.end() && known->second->Stamp == stamp) return known->second;
    }
    auto fresh = std::make_shared<TScriptInfo>();
    fresh->Id = AId;
    fresh->FileName = APath;
    fresh->Builtin = ABuiltin;
    fresh->Stamp = stamp;
    // Runs the script outside FMutex, so lookups are not blocked for its duration.
    fresh->Reload(&AStop);
    // A read cut short by the stop flag is neither cached nor returned.
    if (AStop) return nullptr;
    std::lock_guard lock(FMutex);
    FKnown[key] = fresh;
    // Seen at once by the lookups while a scan goes on.
    const auto same = std::find_if(FScripts.begin(), FScripts.end(),
                                   [&](const TScriptInfoPtr& A) { return SameTextAscii(A->Id, AId); });
    // Replaces an entry with the same id in place. Otherwise the new entry is appended.
    if (same != FScripts.end()) *same = fresh;
    else FScripts.push_back(fresh);
    return fresh;
}

bool TScriptLibrary::Scan(const std::atomic<bool>& AStop)
{
    // Builds new lists locally and installs them only at the end. A stopped scan returns false and
    // keeps the previous lists, apart from the entries ReadScript has already updated.
    std::lock_guard scan(FScanMutex);
    std::vector<TScriptInfoPtr> scripts;
    std::map<std::string, TScriptInfoPtr> known;
    std::vector<std::string> folderErrors;
    const std::vector<std::string> folders = Folders();
    for (size_t f = 0; f < folders.size(); ++f) {
        std::error_code error;
        // A folder that is not there holds no scripts; one that is there but cannot be read is
        // reported.
        if (folders[f].empty() || (!fs::exists(folders[f], error) && !error)) continue;
        std::vector<fs::directory_entry> entries;
        try {
            entries = ListFolderEntries(folders[f], false);
        } catch (const TFolderReadError& e) {
            folderErrors.push_back(e.what());
            continue;
        }
        for (const auto& entry : entries) {
            // The stop flag is checked before each file.
            if (AStop) return false;
            if (!HasExtension(entry.path().filename().string(), ".lua") || !entry.is_regular_file(error)) continue;
            TScriptInfoPtr info = ReadScript(entry.path().string(), entry.path().stem().string(), f == 0, AStop);
            // A null descriptor means the stop flag was raised while reading.
            if (!info) return false;
            // Every file read, those a later folder's file of the same name hides among them.
            known[LowerAsciiText(info->FileName)] = info;
            const auto same = std::find_if(scripts.begin(), scripts.end(),
                                           [&](const TScriptInfoPtr& A) { return SameTextAscii(A->Id, info->Id); });
            // A later folder's script with the same id takes the earlier one's place in the list.
            if (same != scripts.end()) *same = std::move(info);
            else scripts.push_back(std::move(info));
        }
    }
    std::lock_guard lock(FMutex);
    FKnown = std::move(known);
    FScripts = std::move(scripts);
    FFolderErrors = std::move(folderErrors);
    FScanned = true;
    return true;
}

void SetScriptReadProbeForTesting(std::function<void(const std::string&)> AProbe) { ReadProbe() = std::move(AProbe); }

TScriptLibrary& ScriptLibrary()
{
    // Created on first call and never deleted. It starts with the builtin folder only.
    static TScriptLibrary* library = [] {
        auto* made = new TScriptLibrary();
        made->Configure(BuiltinScriptsFolder(), "", {});
        return made;
    }();
    return *library;
}

std::string BuiltinScriptsFolder()
{
    // Prefers the installed data folder, then "scripts" beside the program, then a relative
    // "scripts".
    const std::string found = InstalledDataFolder("scripts");
    if (!found.empty()) return found;
    const fs::path program = ProgramFolder();
    return program.empty() ? "scripts" : (program / "scripts").string();
}

// Returns "size|write-time ticks", for example "1532|<ticks>", or an empty string if the file
// cannot be examined.
std::string ScriptStamp(const std::string& AFileName)
{
    std::error_code error;
    const auto size = fs::file_size(AFileName, error);
    if (error) return {};
    const auto time = fs::last_write_time(AFileName, error);
    if (error) return {};
    return std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
}

std::string WithScriptExtension(const std::string& APath, const TScriptInfo& AInfo)
{
    fs::path path = APath;
    // Replaces the extension, so "out/map.txt" with ".svg" gives "out/map.svg". An empty Extension
    // removes it.
    path.replace_extension(AInfo.Extension);
    return path.string();
}

} // namespace qm
