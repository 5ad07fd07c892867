#include "scripting/UScriptOutput.h"

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/UUtf8.h"
#include "model/UAtomicFile.h"
#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptImage.h"
#include "scripting/UScriptLimits.h"
#include "scripting/UScriptValues.h"

namespace qm {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void RefuseName(const std::string& AName)
{
    throw ESpriteError(TranslateFmt("Nome di file non valido: %s", EscapedText(AName)));
}

[[noreturn]] void RefuseLink(const std::string& AName)
{
    throw ESpriteError(TranslateFmt("Collegamento simbolico rifiutato: %s", EscapedText(AName)));
}

// The checked pieces of a relative name.
[[noreturn]] void RefuseSpecial(const std::string& AName)
{
    throw ESpriteError(TranslateFmt("«%s» non è un file normale", EscapedText(AName)));
}

std::vector<std::string> Pieces(const std::string& AName)
{
    if (AName.empty() || AName[0] == '/' || AName[0] == '\\' || AName.find(':') != std::string::npos)
        RefuseName(AName);
    std::string name = AName;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        pieces.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (const std::string& piece : pieces) {
        if (piece.empty() || piece == "." || piece == ".." || piece.back() == '.' || piece.back() == ' ')
            RefuseName(AName);
        for (char c : piece)
            if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*<>?|").find(c) != std::string_view::npos)
                RefuseName(AName);
    }
    return pieces;
}

bool IsLinkAt(int AFolder, const std::string& APiece)
{
    struct stat info {};
    return ::fstatat(AFolder, APiece.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Opens the folders of APieces (all but the last) below ARoot without following any link.
// With ACreate, missing folders are made; without, a missing one answers an invalid descriptor.
TFileDescriptor OpenFolders(const std::string& ARoot, const std::vector<std::string>& APieces, bool ACreate,
                        const std::string& AName)
{
    TFileDescriptor folder(::open(ARoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        if (errno == ENOENT && !ACreate) return TFileDescriptor();
        throw std::system_error(errno, std::generic_category(), ARoot);
    }
    // A folder that cannot be made or opened (a name too long, no permission) is named as the
    // script gave it, up to that folder.
    std::string shown;
    const auto refuse = [&](int AError) {
        const std::string folder = EscapedText(shown), reason = ErrorReasonText(AError);
        if (ACreate) throw ESpriteError(TranslateFmt("Impossibile creare la cartella %s: %s", folder, reason));
        throw ESpriteError(TranslateFmt("Impossibile leggere la cartella \"%s\": %s", folder, reason));
    };
    for (size_t i = 0; i + 1 < APieces.size(); ++i) {
        const char* piece = APieces[i].c_str();
        shown += (i == 0 ? "" : "/") + APieces[i];
        int next = ::openat(folder.Get(), piece, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (!ACreate) return TFileDescriptor();
            if (::mkdirat(folder.Get(), piece, 0777) != 0 && errno != EEXIST) refuse(errno);
            next = ::openat(folder.Get(), piece, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int error = errno;
            if (IsLinkAt(folder.Get(), APieces[i])) RefuseLink(AName);
            if (!ACreate && error == ENAMETOOLONG) return TFileDescriptor();
            refuse(error);
        }
        folder = TFileDescriptor(next);
    }
    return folder;
}

} // namespace

TScriptOutput::TScriptOutput(std::string AFolder, std::string AReadFolder)
    : FFolder(std::move(AFolder)), FReadFolder(AReadFolder.empty() ? FFolder : std::move(AReadFolder))
{
}

std::string TScriptOutput::Resolve(const std::string& AName) const
{
    fs::path path = FFolder;
    for (const std::string& piece : Pieces(AName)) path /= piece;
    return path.string();
}

bool TScriptOutput::ReadText(const std::string& AName, std::string& AText) const
{
    AText.clear();
    const std::vector<std::string> pieces = Pieces(AName);
    const TFileDescriptor folder = OpenFolders(FReadFolder, pieces, false, AName);
    if (folder.Get() < 0) return false;
    // Non-blocking: opening a named pipe for reading would otherwise wait for a writer.
    const TFileDescriptor file(
        ::openat(folder.Get(), pieces.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        // A name too long to exist names no file either.
        if (errno == ENOENT || errno == ENAMETOOLONG) return false;
        if (IsLinkAt(folder.Get(), pieces.back())) RefuseLink(AName);
        throw std::system_error(errno, std::generic_category(), AName);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) throw std::system_error(errno, std::generic_category(), AName);
    if (!S_ISREG(info.st_mode)) RefuseSpecial(AName);
    if (static_cast<uint64_t>(info.st_size) > kMaxReadBytes)
        throw ESpriteError(TranslateFmt("File troppo grande: %s", EscapedText(AName)));
    // The bytes read and the text made of them, charged to the script that reads. A long file
    // is read and checked a slice at a time, and the run's stop and limit are heard between
    // slices.
    const TScriptCharge work(2 * static_cast<uint64_t>(info.st_size));
    std::string bytes;
    char buffer[65536];
    uint32_t reads = 0;
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), AName);
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (bytes.size() > kMaxReadBytes) throw ESpriteError(TranslateFmt("File troppo grande: %s", EscapedText(AName)));
        ScriptCheckpointEvery(reads, 64);
    }
    const size_t start = bytes.size() >= 3 && std::string_view(bytes).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    if (!IsValidUtf8Checked(std::string_view(bytes).substr(start)))
        throw ESpriteError(TranslateFmt("%s: il file non è in UTF-8", AName));
    bytes.erase(0, start);
    AText = std::move(bytes);
    return true;
}

void TScriptOutput::WriteBytes(const std::string& AName, std::string_view ABytes,
                               const std::function<void()>& AOnSlice) const
{
    const std::vector<std::string> pieces = Pieces(AName);
    std::error_code error;
    // A staging folder is the export run's own: when it is gone (its destination removed
    // meanwhile) the write fails, and the run with it, rather than make it again.
    if (FReadFolder == FFolder && !fs::exists(FFolder, error)) fs::create_directories(FFolder);
    const TFileDescriptor folder = OpenFolders(FFolder, pieces, true, AName);
    if (IsLinkAt(folder.Get(), pieces.back())) RefuseLink(AName);
    // Only a regular file is replaced: a pipe, socket or device of that name stays as it is,
    // here and in the destination that a staged file will be moved into.
    struct stat info {};
    if (::fstatat(folder.Get(), pieces.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
        RefuseSpecial(AName);
    if (FReadFolder != FFolder) {
        const TFileDescriptor destination = OpenFolders(FReadFolder, pieces, false, AName);
        if (destination.Get() >= 0 &&
            ::fstatat(destination.Get(), pieces.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
            RefuseSpecial(AName);
    }
    try {
        WriteFileAtomic(PathInOpenFolder(folder.Get(), pieces.back()), ABytes, AOnSlice);
    } catch (const TFileWriteError& E) {
        // The file is written through its folder's descriptor; the user is told the file in the
        // folder the export goes to.
        fs::path named = FReadFolder;
        for (const std::string& piece : pieces) named /= piece;
        throw TFileWriteError(E.code(), FileWriteErrorText(named, E.code().value()));
    }
}

namespace {

TScriptOutput& OutputAt(TLuaRuntime& ARuntime) { return ARuntime.ObjectAt<TScriptOutput>(1, "output"); }

// Long files are written a slice at a time, and the run's stop and limit are heard between
// slices.
int32_t PngMethod(TLuaRuntime& ARuntime)
{
    const TScriptOutput& output = OutputAt(ARuntime);
    const TScriptImage& image = ImageAt(ARuntime, 3);
    const std::string name = ARuntime.ArgString(2);
    std::ostringstream png;
    image.WritePng(png);
    output.WriteBytes(name, png.view(), [&ARuntime] { ARuntime.Checkpoint(); });
    return 0;
}

// A text and bytes are written from where Lua keeps them, without a copy.
int32_t TextMethod(TLuaRuntime& ARuntime)
{
    const TScriptOutput& output = OutputAt(ARuntime);
    const std::string name = ARuntime.ArgString(2);
    output.WriteBytes(name, ARuntime.ArgText(3), [&ARuntime] { ARuntime.Checkpoint(); });
    return 0;
}

int32_t ReadTextMethod(TLuaRuntime& ARuntime)
{
    const TScriptOutput& output = OutputAt(ARuntime);
    std::string text;
    if (output.ReadText(ARuntime.ArgString(2), text)) ARuntime.PushString(text);
    else ARuntime.PushNil();
    return 1;
}

int32_t BytesMethod(TLuaRuntime& ARuntime)
{
    const TScriptOutput& output = OutputAt(ARuntime);
    const std::string name = ARuntime.ArgString(2);
    output.WriteBytes(name, ARuntime.ArgByteView(3), [&ARuntime] { ARuntime.Checkpoint(); });
    return 0;
}

} // namespace

void DefineOutputClass(TLuaRuntime& ARuntime)
{
    ARuntime.DefineClass("output",
                         [](TLuaRuntime& R) {
                             R.PushNil();
                             return 1;
                         },
                         {TLuaMethod::Make("png", PngMethod), TLuaMethod::Make("text", TextMethod),
                          TLuaMethod::Make("readText", ReadTextMethod), TLuaMethod::Make("bytes", BytesMethod)});
}

void PushOutput(TLuaRuntime& ARuntime, TScriptOutput& AOutput) { ARuntime.PushObject(&AOutput, "output", false); }

} // namespace qm
