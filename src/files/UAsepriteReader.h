#pragma once
// Opening Aseprite files (.aseprite, .ase) as new documents. Touches no shared state, so any
// thread may read (the project panel's thumbnail worker does).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/UAsepriteFormat.h"
#include "model/UCoreTypes.h"

namespace qm {

class TSpriteDocument;

// A file that breaks the Aseprite format or the reader's limits; the message is translated.
class EAsepriteFormat : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

// True for the extensions ".aseprite" and ".ase" in any letter case.
bool IsAsepriteFile(const std::string& AFileName);

// Reads the whole file and converts it; the palette is named after the file name without
// folder and extension. File-system errors pass through as std::system_error.
std::unique_ptr<TSpriteDocument> LoadAsepriteFile(const std::string& AFileName, std::vector<TAsepriteNote>& ANotes);

// Converts the bytes of an Aseprite file; AName becomes the palette's name. On an error no
// document is returned and ANotes is left alone.
std::unique_ptr<TSpriteDocument> ReadAsepriteBytes(std::span<const uint8_t> ABytes, const std::string& AName,
                                                   std::vector<TAsepriteNote>& ANotes);

} // namespace qm
