#pragma once
// Where the PNG reader's bytes come from: a chosen regular file, a stream that can seek, or the
// whole of a stream that cannot, read into memory first; and the reader
// that hands the decoder the source's bytes a buffer at a time. Only the PNG reader's sources
// include this header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <span>
#include <string>

#include "model/UChosenFile.h"

namespace qm::png {

// Bytes read from the source at a time; a smaller source gets a buffer of its own size, so a
// small file costs no more than itself (a buffer this large comes fresh from the system on
// every allocation).
constexpr size_t kReadBufferSize = size_t{1} << 18;
// The least buffer: room for a chunk's head and the signature whatever the source claims.
constexpr size_t kLeastReadBufferSize = 64;

// Bytes of a file or stream from where decoding began. Size() is how many there are meant to
// be; a source that turns out shorter simply reads fewer.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Up to ACount bytes at ABuffer; 0 at the end.
    virtual size_t ReadSome(uint8_t* ABuffer, size_t ACount) = 0;
    // Moves to AOffset bytes from the beginning.
    virtual void SeekTo(uint64_t AOffset) = 0;
    // Reads whatever is left, so that a failing source reports itself, and leaves it at its end.
    virtual void Drain() = 0;
};

// The bytes of a file or stream that cannot seek, in memory that is written once by the
// reads themselves and never zero-filled first.
class TFileBytes {
public:
    std::span<const uint8_t> Span() const { return {FData.get(), FSize}; }

    // Room for at least ACount more bytes after the ones held; returns where they go.
    uint8_t* Reserve(size_t ACount)
    {
        if (FCapacity - FSize < ACount) {
            const size_t capacity = std::max(FSize + ACount, FCapacity + FCapacity / 2);
            auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            if (FSize > 0) std::memcpy(data.get(), FData.get(), FSize);
            FData = std::move(data);
            FCapacity = capacity;
        }
        return FData.get() + FSize;
    }
    void Grow(size_t ACount) { FSize += ACount; }
    void Append(const uint8_t* ABytes, size_t ACount)
    {
        std::memcpy(Reserve(ACount), ABytes, ACount);
        Grow(ACount);
    }

private:
    std::unique_ptr<uint8_t[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// Bytes already in memory that the caller keeps alive while they are decoded.
class TSpanSource : public TByteSource {
public:
    explicit TSpanSource(std::span<const uint8_t> ABytes) : FBytes(ABytes) {}
    uint64_t Size() const override { return FBytes.size(); }
    size_t ReadSome(uint8_t* ABuffer, size_t ACount) override
    {
        const size_t count = std::min<size_t>(ACount, FBytes.size() - FPosition);
        if (count > 0) std::memcpy(ABuffer, FBytes.data() + FPosition, count);
        FPosition += count;
        return count;
    }
    void SeekTo(uint64_t AOffset) override { FPosition = static_cast<size_t>(std::min<uint64_t>(AOffset, Size())); }
    void Drain() override { FPosition = FBytes.size(); }

private:
    std::span<const uint8_t> FBytes;
    size_t FPosition = 0;
};

// The bytes read whole from a file or stream, held by the source itself.
class TMemorySource final : public TSpanSource {
public:
    // The buffer keeps its address when it moves into FBytes, so the span stays valid.
    explicit TMemorySource(TFileBytes ABytes) : TSpanSource(ABytes.Span()), FBytes(std::move(ABytes)) {}

private:
    TFileBytes FBytes;
};

// A stream that can seek, read from its position at the call to its end.
class TStreamSource final : public TByteSource {
public:
    TStreamSource(std::istream& AStream, std::streampos AStart, uint64_t ASize)
        : FStream(AStream), FStart(AStart), FSize(ASize)
    {
    }
    uint64_t Size() const override { return FSize; }
    size_t ReadSome(uint8_t* ABuffer, size_t ACount) override;
    void SeekTo(uint64_t AOffset) override;
    void Drain() override;

private:
    std::istream& FStream;
    std::streampos FStart;
    uint64_t FSize;
};

// A chosen file, opened by TChosenFile: its reads never wait and stop at the cap it was opened
// with. The size is the system's (0 for a file the kernel makes up as it is read, which is then
// read as an empty one, and its bytes only drained).
class TFileSource final : public TByteSource {
public:
    explicit TFileSource(TChosenFile& AFile) : FFile(AFile) {}
    uint64_t Size() const override { return FFile.Size(); }
    size_t ReadSome(uint8_t* ABuffer, size_t ACount) override { return FFile.ReadSome(ABuffer, ACount); }
    void SeekTo(uint64_t AOffset) override { FFile.SeekTo(AOffset); }
    void Drain() override;

private:
    TChosenFile& FFile;
};

// The source's bytes a buffer at a time, with the offset of the next one to be consumed.
class TByteReader {
public:
    explicit TByteReader(TByteSource& ASource)
        : FSource(ASource),
          FCapacity(static_cast<size_t>(std::clamp<uint64_t>(ASource.Size(), kLeastReadBufferSize, kReadBufferSize))),
          FBuffer(std::make_unique_for_overwrite<uint8_t[]>(FCapacity))
    {
    }

    uint64_t Offset() const { return FOffset; }
    // Bytes the buffer holds at most.
    size_t Capacity() const { return FCapacity; }
    // Bytes from the next one to the source's size.
    uint64_t Remaining() const { return FSource.Size() > FOffset ? FSource.Size() - FOffset : 0; }
    const uint8_t* Data() const { return FBuffer.get() + FBegin; }
    void Consume(size_t ACount)
    {
        FBegin += ACount;
        FOffset += ACount;
    }

    // At least ACount (at most the buffer's size) bytes at Data(); false when the source holds fewer.
    bool Fill(size_t ACount)
    {
        if (FEnd - FBegin >= ACount) return true;
        if (Remaining() < ACount) return false;
        std::memmove(FBuffer.get(), FBuffer.get() + FBegin, FEnd - FBegin);
        FEnd -= FBegin;
        FBegin = 0;
        while (FEnd < ACount)
            if (!ReadMore()) return false;
        return true;
    }

    // Some of the next bytes, at most AMost, not consumed; empty at the source's end.
    std::span<const uint8_t> Piece(uint64_t AMost)
    {
        if (FBegin == FEnd) {
            FBegin = FEnd = 0;
            if (!ReadMore()) return {};
        }
        return {Data(), static_cast<size_t>(std::min<uint64_t>(FEnd - FBegin, AMost))};
    }

    // ACount bytes copied to ATarget; false when the source ends first.
    bool ReadInto(uint8_t* ATarget, size_t ACount)
    {
        while (ACount > 0) {
            const std::span<const uint8_t> piece = Piece(ACount);
            if (piece.empty()) return false;
            std::memcpy(ATarget, piece.data(), piece.size());
            Consume(piece.size());
            ATarget += piece.size();
            ACount -= piece.size();
        }
        return true;
    }

    void Skip(uint64_t ACount)
    {
        if (ACount <= FEnd - FBegin) {
            Consume(static_cast<size_t>(ACount));
            return;
        }
        SeekTo(FOffset + ACount);
    }

    void SeekTo(uint64_t AOffset)
    {
        FBegin = FEnd = 0;
        FOffset = AOffset;
        FSource.SeekTo(AOffset);
    }

    void Drain() { FSource.Drain(); }

private:
    // Appends what the source gives, up to its size; false when it gives nothing.
    bool ReadMore()
    {
        const uint64_t unread = Remaining() - (FEnd - FBegin);
        const size_t room = static_cast<size_t>(std::min<uint64_t>(FCapacity - FEnd, unread));
        if (room == 0) return false;
        const size_t got = FSource.ReadSome(FBuffer.get() + FEnd, room);
        FEnd += got;
        return got > 0;
    }

    TByteSource& FSource;
    size_t FCapacity;
    std::unique_ptr<uint8_t[]> FBuffer;
    size_t FBegin = 0;
    size_t FEnd = 0;
    uint64_t FOffset = 0;
};

// Turns off the exceptions a caller enabled on a stream while it is read to its end (reaching
// the end sets eofbit and failbit, which is no error here) and gives the stream its own mask
// back afterwards without raising from that.
class TQuietStream {
public:
    explicit TQuietStream(std::istream& AStream);
    ~TQuietStream();
    TQuietStream(const TQuietStream&) = delete;
    TQuietStream& operator=(const TQuietStream&) = delete;

private:
    std::istream& FStream;
    std::ios::iostate FMask;
};

// All of a stream that cannot seek.
TFileBytes ReadRestOfStream(std::istream& AStream);

} // namespace qm::png
