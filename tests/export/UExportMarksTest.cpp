// The forms of the mark: every output writes its number, and a mark without one (an earlier
// release's) names any output of its kind, named file and project file.

#include <gtest/gtest.h>

#include "export/UExportMarks.h"
#include "model/UExportTargets.h"

namespace qm {
namespace {

TEST(ExportMarks, EveryOutputWritesItsNumber)
{
    TExportTarget target = TExportTarget::Default(TExportKind::Sheet);
    target.Path = "/p/out/hero.png";
    for (const int32_t output : {1, 2, 3}) {
        target.Output = output;
        EXPECT_EQ(ExportMarkText("/p/game.quillmere", target, "/p/out"),
                  "Quillmere sheet hero.png x1 ../game.quillmere " + std::to_string(output));
    }
    EXPECT_EQ(ExportMarkText("", target, "/p/out"), "");
}

// Which marks name output AOutput of the sheet target "hero.png" of ../p.quillmere.
TEST(ExportMarks, AMarkWithoutAnOutputNumberNamesAnyOutput)
{
    const struct {
        const char* Mark;
        bool Parsed;
        std::vector<int32_t> Names;  // the outputs among 1 to 3 it names
    } rows[] = {
        {"Quillmere sheet hero.png ../p.quillmere", true, {1, 2, 3}},
        {"Quillmere sheet hero.png x1 ../p.quillmere", true, {1, 2, 3}},
        {"Quillmere sheet hero.png x4.i ../p.quillmere", true, {1, 2, 3}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 1", true, {1}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 2", true, {2}},
        {"Quillmere sheet hero.png x4 ../p.quillmere 3", true, {3}},
        {"Quillmere sheet hero.png x1 ../other.quillmere", true, {}},
        {"Quillmere png hero.png x1 ../p.quillmere", true, {}},
        {"Quillmere sheet other.png x1 ../p.quillmere", true, {}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 0", false, {}},
        {"Quillmere sheet hero.png x1 ../p.quillmere 02", false, {}},
        {"Quillmere sheet hero.png x1 ../p.quillmere +2", false, {}},
        {"Quillmere sheet hero.png", false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Mark);
        const std::optional<TExportMark> mark = ParseExportMark(row.Mark);
        ASSERT_EQ(mark.has_value(), row.Parsed);
        if (!mark) continue;
        std::vector<int32_t> names;
        for (const int32_t output : {1, 2, 3}) {
            const std::optional<TExportMark> own =
                ParseExportMark("Quillmere sheet hero.png x1 ../p.quillmere " + std::to_string(output));
            ASSERT_TRUE(own);
            EXPECT_EQ(SameExportOutput(*mark, *own), SameExportOutput(*own, *mark));
            if (SameExportOutput(*mark, *own)) names.push_back(output);
        }
        EXPECT_EQ(names, row.Names);
    }
}

} // namespace
} // namespace qm
