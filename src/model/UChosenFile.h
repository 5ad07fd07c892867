#pragma once
// Reading a file the user chose (in a dialog, on the command line, in a project that names it)
// without ever waiting on it: every reader of such a file opens it here. A named pipe, a device,
// a socket or a folder is refused before anything is read; a regular file whose read would wait
// (the kernel's message log, say) is refused at that read; and no more is read than the format
// the caller expects can hold, so a huge file, or one that never ends, is refused instead of
// filling the memory.

#include <cstdint>
#include <string>
#include <system_error>

#include "model/UFolderEntries.h"

namespace qm {

// A chosen file refused by the opener: not a regular file, a read that would wait, or more bytes
// than the caller's format holds. The code is the system's (EISDIR for a folder, EINVAL for
// another kind, EAGAIN, EFBIG); the text names the file in the user's language. A
// std::system_error, so whoever reports a failed read reports this one the same way.
class EChosenFileError : public std::system_error {
public:
    EChosenFileError(int AErrno, std::string AText);
    const char* what() const noexcept override { return FText.c_str(); }

private:
    std::string FText;
};

// Caps for the formats read from chosen files: the most a file of that format can hold here.
// The PNG reader takes at most 64 M pixels of 8 bytes each: 512 MiB stored without compression,
// with a filter byte per row and deflate's block overhead; 1 GiB leaves the ancillary chunks
// writers add more room than any has.
inline constexpr uint64_t kChosenPngBytes = uint64_t{1} << 30;
// An Aseprite file's header gives its size in 32 bits.
inline constexpr uint64_t kChosenAsepriteBytes = 0xFFFFFFFFull;
// A project file is read whole into memory, its cels as Base64 of compressed pixels: of the
// order of the Aseprite file of the same document.
inline constexpr uint64_t kChosenProjectBytes = uint64_t{4} << 30;
// Palettes, lists and other small text files: 255 colours or a few hundred lines, with room to
// spare for comments.
inline constexpr uint64_t kChosenTextBytes = uint64_t{16} << 20;

class TChosenFile {
public:
    TChosenFile() = default;
    TChosenFile(TChosenFile&&) = default;
    TChosenFile& operator=(TChosenFile&&) = default;

    // Opens APath (links followed) to read at most ACap bytes of it, without waiting: a pipe with
    // no writer or a device never holds the call. False, with errno set, when the system cannot
    // open it (the caller keeps its own words for a missing or forbidden file). Raises
    // EChosenFileError when it is no regular file, or a regular file larger than ACap.
    bool Open(const std::string& APath, uint64_t ACap);

    // The size the system gives; 0 for files the kernel makes up as they are read (/proc).
    uint64_t Size() const { return FSize; }
    const std::string& Path() const { return FPath; }

    // Up to ACount bytes from the current offset; 0 at the end. A read that would wait, or that
    // brings the offset past the cap, raises EChosenFileError; another failure raises
    // std::system_error(errno, generic category, the path).
    size_t ReadSome(void* ABuffer, size_t ACount);
    // Moves the offset ReadSome reads at.
    void SeekTo(uint64_t AOffset);
    // Everything from the offset to the end.
    std::string ReadRest();

private:
    // The most bytes a read at AOffset asks for.
    uint64_t Room(uint64_t AOffset) const;
    // What a read at AOffset gave, or the error it raised.
    size_t Checked(ssize_t AGot, uint64_t AOffset);

    TFileDescriptor FFile;
    std::string FPath;
    uint64_t FSize = 0;
    uint64_t FCap = 0;
    uint64_t FOffset = 0;
};

// The whole of a chosen file read as TChosenFile reads it. A file the system cannot open raises
// std::system_error(errno, generic category, APath).
std::string ReadChosenFile(const std::string& APath, uint64_t ACap);
// ReadChosenFile that reports instead of raising: 0, or the error's code (EFBIG for a file past
// the cap) with AError saying why: the system's text (strerror) for a file that cannot be opened or
// read, the opener's translated refusal otherwise.
int ReadChosenFile(const std::string& APath, uint64_t ACap, std::string& ABytes, std::string& AError);
// The first ACount bytes of a chosen file (all of a shorter one), read as ReadChosenFile reads:
// the header a reader looks at before it decides to read the rest.
std::string ReadChosenFileHead(const std::string& APath, size_t ACount);

// The refusal of a path that is no regular file, in the user's language, naming it.
std::string NotRegularFileText(const std::string& APath);

} // namespace qm
