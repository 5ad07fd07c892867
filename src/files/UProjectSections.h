#pragma once
// Sections of the project file that carry editing aids and game data rather than pixels: the
// grid settings ("grids"), the frame-data types ("frameDataTypes"), a frame's boxes, points
// and events ("data") and the effect a layer remembers ("effect").

#include "files/UProjectCodecs.h"

namespace qm {

class TFrameData;
class TFrameDataTypes;
class TGridSettings;
class TSpriteDocument;
struct TLayerEffect;

// [x, y, width, height]; reading needs exactly four elements (else the empty rectangle), each
// read as an integer (0 when it is not one) clamped to -4096..4096.
TJson RectToJson(const TRect& ARect);
TRect RectFromJson(const TJson& AValue);

TJson GridsToJson(const TGridSettings& AGrids);
// Empties the grid list, then reads "custom", "snap", "isometric", "light", "pivot", "guides".
void GridsFromJson(const TJson& AObject, TGridSettings& AGrids);

TJson FrameDataTypesToJson(const TFrameDataTypes& ATypes);
// EProjectFormat "Genere di dato non valido: %s" for an unknown kind.
void FrameDataTypesFromJson(const TJson& AArray, TFrameDataTypes& ATypes);

TJson FrameDataToJson(const TFrameData& AData);
void FrameDataFromJson(const TJson& AObject, TFrameData& AData);

// Layer and frame identifiers are written as indices into ADocument's lists of the moment.
TJson EffectToJson(const TSpriteDocument& ADocument, const TLayerEffect& AEffect);
// Never raises: anything unreadable gives the empty effect.
TLayerEffect EffectFromJson(const TSpriteDocument& ADocument, const TJson& AObject);

} // namespace qm
