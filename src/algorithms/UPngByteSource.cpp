/*
 * Implements the out-of-line parts of the stream and file sources and the reading of a whole
 * stream that cannot seek. Reads treat reaching the end as normal: they throw
 * std::ios_base::failure only when badbit is set, and clear failbit so later reads and seeks still
 * work. Draining and whole reads take 64 KiB pieces until nothing comes back.
 */
#include "algorithms/UPngByteSource.h"

#include <unistd.h>

#include <cerrno>
#include <ios>
#include <system_error>

namespace qm::png {

namespace {

constexpr size_t kReadPiece = size_t{1} << 16;

[[noreturn]] void ThrowStreamFailure()
{
    throw std::ios_base::failure(std::make_error_code(std::io_errc::stream).message());
}

} // namespace

size_t TStreamSource::ReadSome(uint8_t* ABuffer, size_t ACount)
{
    FStream.read(reinterpret_cast<char*>(ABuffer), static_cast<std::streamsize>(ACount));
    if (FStream.bad()) ThrowStreamFailure();
    const size_t got = static_cast<size_t>(FStream.gcount());
    // Reaching the end is no failure here.
    FStream.clear(FStream.rdstate() & ~std::ios::failbit);
    return got;
}

void TStreamSource::SeekTo(uint64_t AOffset)
{
    // Keeping only badbit drops eofbit and failbit, without which seekg would fail.
    FStream.clear(FStream.rdstate() & std::ios::badbit);
    FStream.seekg(FStart + static_cast<std::streamoff>(AOffset));
}

void TStreamSource::Drain()
{
    char chunk[kReadPiece];
    // A partial last piece still counts; the following read returns nothing and ends the loop.
    while (FStream.read(chunk, sizeof chunk) || FStream.gcount() > 0) {
    }
    if (FStream.bad()) ThrowStreamFailure();
    FStream.clear(FStream.rdstate() & ~std::ios::failbit);
}

void TFileSource::Drain()
{
    uint8_t chunk[kReadPiece];
    while (ReadSome(chunk, sizeof chunk) > 0) {
    }
}

TQuietStream::TQuietStream(std::istream& AStream) : FStream(AStream), FMask(AStream.exceptions())
{
    FStream.exceptions(std::ios::goodbit);
}

TQuietStream::~TQuietStream()
{
    try {
        // Setting the mask throws at once if a masked bit, such as eofbit after reading to the
        // end, is already set.
        FStream.exceptions(FMask);
    } catch (const std::ios_base::failure&) {
        // The mask is back in place; only the report of the bits already set is dropped.
    }
}

TFileBytes ReadRestOfStream(std::istream& AStream)
{
    TFileBytes bytes;
    char chunk[kReadPiece];
    // Each piece's gcount bytes are appended, including the final partial one.
    while (AStream.read(chunk, sizeof chunk) || AStream.gcount() > 0)
        bytes.Append(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(AStream.gcount()));
    if (AStream.bad()) ThrowStreamFailure();
    // Reaching the end is the purpose here, not a failure.
    AStream.clear(AStream.rdstate() & ~std::ios::failbit);
    return bytes;
}

} // namespace qm::png
