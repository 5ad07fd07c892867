#pragma once
// The files of a sheet target named "hero.png" (the picture and its "hero.json") as releases before
// this one left them, each with a mark of one form such a release wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/UExportMarks.h"
#include "export/UFrameImages.h"
#include "model/USpriteDocument.h"

namespace qm::test {

struct TEarlierMark {
    std::string Form;
    std::string Text;
};

// Every form of mark an earlier release wrote on the files of output AOutput of the sheet target
// "hero.png" of the project file AProject (relative to the files' folder), that the output
// takes for its own: without shape and output number; with a shape and no number (the first
// output's, or any output's of the release that numbered none, in the shape it writes now);
// with the output number, in its shape now and in another (its settings then). Another shape
// without a number is the first output's own alone: for the others it may be the first
// output's file.
inline std::vector<TEarlierMark> EarlierSheetMarks(const std::string& AProject, int32_t AOutput)
{
    const std::string head = "Quillmere sheet hero.png ";
    const std::string number = " " + std::to_string(AOutput);
    std::vector<TEarlierMark> marks = {{"kind, file, project", head + AProject},
                                       {"kind, file, shape, project", head + "x1 " + AProject},
                                       {"kind, file, shape, project, output", head + "x1 " + AProject + number},
                                       {"kind, file, another shape, project, output", head + "x3.i " + AProject + number}};
    if (AOutput == 1) marks.push_back({"kind, file, another shape, project", head + "x3.i " + AProject});
    return marks;
}

// The mark this release writes on those files: the first output's without its number, as the
// releases that began numbering read it.
inline std::string CurrentSheetMark(const std::string& AProject, int32_t AOutput)
{
    return "Quillmere sheet hero.png x1 " + AProject + (AOutput > 1 ? " " + std::to_string(AOutput) : std::string());
}

// Writes hero.png (the document's first frame) and hero.json into AFolder, both carrying AMark.
inline void WriteMarkedSheetFiles(const TSpriteDocument& ADocument, const std::filesystem::path& AFolder,
                                  const std::string& AMark)
{
    std::filesystem::create_directories(AFolder);
    const std::string picture = (AFolder / "hero.png").string();
    const std::string data = (AFolder / "hero.json").string();
    SaveFramePng(ADocument, 0, picture, 1);
    {
        std::ofstream out(data, std::ios::binary | std::ios::trunc);
        out << "{\"frames\": {}}";
    }
    ASSERT_TRUE(AddExportMark(picture, AMark));
    ASSERT_TRUE(AddExportMark(data, AMark));
    ASSERT_EQ(ReadExportMark(picture), AMark);
    ASSERT_EQ(ReadExportMark(data), AMark);
}

} // namespace qm::test
