// "Tileset/Genera/Nuovo da campione…" on the real window in capture mode: the file dialog and the
// from-sample dialog answered with key and mouse events, checked on the new document, the
// status line, the tabs and the remembered options.

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"
#include "support/WindowParts.h"
#include "mainwindow/parts/UTileGenPart.h"

#include "algorithms/UPngWriter.h"
#include "model/UTileset.h"
#include "tilegen/SampleTestSupport.h"
#include "tilegen/USampleTileset.h"
#include "tilegen/ui/UFormFromSample.h"

#include <QComboBox>
#include <QSpinBox>

namespace qm {
namespace {

using namespace qm::test;

class FromSampleCommand : public TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        StartForm(true);
        Sample = File("island.png");
        std::ofstream out(Sample, std::ios::binary);
        const TRgbaImage picture = IslandSamplePicture();
        WritePngRgba(out, picture.Width, picture.Height, picture.Pixels);
    }

    // Runs the command: the file dialog gets APath, the from-sample dialog (when AAct is given)
    // gets AAct once its preview is shown.
    void Run(const std::string& APath, const std::function<void(TFormFromSample&)>& AAct)
    {
        QAction* action = FindMenuAction(*Form, "Tileset/Genera/Nuovo da campione…");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        std::vector<TModalAct> acts = {[&](QDialog& AFiles) { AnswerFileDialog(AFiles, APath); }};
        if (AAct)
            acts.push_back([&](QDialog& ADialog) {
                auto* dialog = dynamic_cast<TFormFromSample*>(&ADialog);
                ASSERT_TRUE(dialog) << DescribeDialog(ADialog);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->PreviewPending(); }, 60000)) << "the preview shows";
                AAct(*dialog);
            });
        AnswerModals(acts, [&] { action->trigger(); });
    }

    std::string Sample;
};

TEST_F(FromSampleCommand, CreatesTheTilesetInPlaceOfTheBlankTab)
{
    ASSERT_EQ(Form->Sessions().size(), 1u);
    TSampleTilesetOptions confirmed;
    Run(Sample, [&](TFormFromSample& ADialog) {
        TypeValue(ADialog.findChild<QSpinBox*>("Seed"), 31);
        ChooseItem(ADialog.findChild<QComboBox*>("Template"), 1);
        confirmed = ADialog.Options();
        QTest::mouseClick(ButtonNamed(ADialog, "Crea"), Qt::LeftButton);
    });
    EXPECT_EQ(Status(), "Tileset creato dal campione island.png");
    ASSERT_EQ(Form->Sessions().size(), 1u);
    ASSERT_TRUE(Form->Document()->IsTileset());
    EXPECT_TRUE(Form->FileName().empty());
    EXPECT_EQ(PartOf<TTileGenPart>(*Form).SampleOptions().Seed, 31u);
    EXPECT_EQ(PartOf<TTileGenPart>(*Form).SampleOptions().Template, TTileTemplate::Corners16);

    std::string error;
    const auto analysis = TSampleAnalysis::Create(IslandSamplePicture(), confirmed.Clean);
    const auto expected = GenerateSampleTileset(*analysis, nullptr, confirmed, error);
    ASSERT_TRUE(expected) << error;
    EXPECT_TRUE(Form->Document()->Cel(0, 0).SameAs(&expected->Cel(0, 0)));
    EXPECT_TRUE(Form->Document()->Tileset()->SameAs(expected->Tileset()));
    EXPECT_EQ(Form->Document()->Palette().Count(), expected->Palette().Count());

    // The next run starts from the confirmed options; cancelling keeps them; the new document
    // is not untouched, so a second tileset gets a tab of its own.
    Run(Sample, [&](TFormFromSample& ADialog) {
        EXPECT_EQ(ADialog.findChild<QSpinBox*>("Seed")->value(), 31);
        TypeValue(ADialog.findChild<QSpinBox*>("Seed"), 99);
        QTest::keyClick(&ADialog, Qt::Key_Escape);
    });
    EXPECT_EQ(PartOf<TTileGenPart>(*Form).SampleOptions().Seed, 31u);
    EditActive(*Form);
    Run(Sample, [&](TFormFromSample& ADialog) { QTest::mouseClick(ButtonNamed(ADialog, "Crea"), Qt::LeftButton); });
    EXPECT_EQ(Form->Sessions().size(), 2u);
}

TEST_F(FromSampleCommand, UnreadableSampleAndRefusedGeneration)
{
    const std::string text = File("notes.png");
    WriteBytes(text, "not a picture");
    Run(text, {});  // no dialog opens on a text file
    EXPECT_EQ(Status(), "Impossibile leggere il campione: Il file non è un PNG");

    // A kind the sample does not show: the generator's text, no new tab, the options remembered.
    const size_t before = Form->Sessions().size();
    Run(Sample, [](TFormFromSample& ADialog) {
        ChooseItem(ADialog.findChild<QComboBox*>("Kind"), 2);
        QTest::mouseClick(ButtonNamed(ADialog, "Crea"), Qt::LeftButton);
    });
    EXPECT_EQ(Status(), "Il campione non mostra questo tipo: scegline un altro.");
    EXPECT_EQ(Form->Sessions().size(), before);
    EXPECT_FALSE(Form->Document()->IsTileset());
    EXPECT_EQ(PartOf<TTileGenPart>(*Form).SampleOptions().Kind, TSampleKind::Hole);
}

} // namespace
} // namespace qm
