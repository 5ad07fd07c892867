// The offer of recovery at the start of the window, answered as the user does: a recovered copy
// becomes the tab's own snapshot at once, the other answers delete or keep it, and a recovered
// project takes the place of its file's unchanged tab so that Save writes the file.

#include "FailingWrite.h"
#include "MainWindowTestUtils.h"
#include "ModalTestUtils.h"

#include "files/URecoveryStore.h"
#include "mainwindow/UWindowAutosave.h"
#include "model/UPixelBuffer.h"
#include "views/UFormSaveChanges.h"

#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>
#include <set>

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::WithModal;

// One document a crashed editor held: its project file ("" for none) and the colour index it
// drew at (0, 0).
struct TCrashedDocument {
    std::string File;
    uint8_t Pixel = 0;
};

class RecoveryOffer : public test::TMainWindowTest {
protected:
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        Config = Folder / "config";
        fs::create_directories(Recovery());
        setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    }
    fs::path Recovery() const { return Config / "Quillmere" / "recovery"; }

    // What an editor killed with ADocuments open leaves in the recovery folder: a snapshot and a
    // sidecar each, and the lock file nobody holds any more.
    void LeaveCrashedEditor(const std::vector<TCrashedDocument>& ADocuments)
    {
        const fs::path crashed = Folder / "crashed";
        {
            TRecoveryStore store(crashed.string());
            for (size_t i = 0; i < ADocuments.size(); ++i) {
                TSpriteDocument document(TDocumentKind::Static, 8, 8);
                document.Palette().Add(0xFF102030u, "a");
                document.Palette().Add(0xFF405060u, "b");
                document.Cel(0, 0).SetPixel(0, 0, ADocuments[i].Pixel);
                const std::string title = ADocuments[i].File.empty() ? "Senza titolo" : fs::path(ADocuments[i].File).filename().string();
                store.Save(document, ADocuments[i].File, static_cast<int32_t>(i + 1), title, static_cast<int32_t>(i));
            }
            for (const auto& entry : fs::directory_iterator(crashed)) fs::copy_file(entry.path(), Recovery() / entry.path().filename());
        }
        fs::remove_all(crashed);
    }
    // The names of the files in the recovery folder with AExtension, sorted.
    std::vector<std::string> RecoveryFiles(const std::string& AExtension) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Recovery()))
            if (entry.path().extension() == AExtension) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Starts the window with AArgs; the offer that shows is answered by AAnswer, and the start
    // waits for the offer to have ended.
    void StartAnswering(const std::vector<std::string>& AArgs, const std::function<void(QDialog&)>& AAnswer)
    {
        bool answered = false;
        WithModal(
            [&](QDialog& ADialog) {
                AAnswer(ADialog);
                answered = true;
            },
            [&] {
                StartForm(false, AArgs);
                Form->show();
                // The offer is over once its question has been answered and nothing modal shows.
                [[maybe_unused]] const bool over =
                    QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, 30000);
                return 0;
            });
        ASSERT_TRUE(answered);
    }
    // The snapshot of ASession this window keeps, read back, or null.
    std::unique_ptr<TSpriteDocument> OwnSnapshot(const TDocumentSession& ASession) const
    {
        const TRecoveryStore& store = *Form->Autosave().Recovery();
        if (!store.HasSnapshot(ASession.Key())) return nullptr;
        return LoadProjectFile(store.FilePath(store.SnapshotStem(ASession.Key()), ".quillmere"), std::string());
    }

    fs::path Config;
};

// The single question's answers: chosen by their radio button, then OK.
void Answer(QDialog& ADialog, const std::string& AOption)
{
    for (QRadioButton* radio : ADialog.findChildren<QRadioButton*>())
        if (radio->text().toStdString() == AOption) radio->click();
    QTest::mouseClick(test::ButtonNamed(ADialog, "OK"), Qt::LeftButton);
}

// "Recupera la copia" leaves the work on disk as this window's own snapshot before the old copy
// goes (no orphan to offer; the window's snapshot holds the work); "Elimina la copia" deletes it,
// "Decidi al prossimo avvio" keeps it for the next start.
TEST_F(RecoveryOffer, EachAnswerOfTheQuestionDoesWhatItSaysAndARecoveredCopyStaysOnDisk)
{
    const struct {
        const char* Answer;
        size_t Tabs;
        size_t Offered;  // by the next start
        bool Own;        // the recovered tab's own snapshot
    } rows[] = {
        {"Recupera la copia", 1, 0, true},
        {"Elimina la copia", 1, 0, false},
        {"Decidi al prossimo avvio", 1, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Answer);
        fs::remove_all(Recovery());
        fs::create_directories(Recovery());
        LeaveCrashedEditor({{File("sketch.quillmere"), 3}});
        StartAnswering({}, [&](QDialog& ADialog) { Answer(ADialog, row.Answer); });
        ASSERT_EQ(Form->Sessions().size(), row.Tabs);
        EXPECT_EQ(Form->Autosave().Recovery()->FindOrphans().size(), row.Offered);
        const TDocumentSession& session = *Form->ActiveSession();
        const std::unique_ptr<TSpriteDocument> own = OwnSnapshot(session);
        EXPECT_EQ(own != nullptr, row.Own);
        if (row.Own && own) {
            EXPECT_TRUE(session.Modified());
            EXPECT_EQ(session.FileName(), File("sketch.quillmere"));
            EXPECT_EQ(own->Cel(0, 0).GetPixel(0, 0), 3);
            EXPECT_EQ(RecoveryFiles(".quillmere").size(), 1u) << "the old copy went once its successor was there";
        }
        Form.reset();
    }
}

// The recovered tab's snapshot is an autosave snapshot like any other: a change is written over
// it at the next tick, a save lets it go, and a clean close takes it away.
TEST_F(RecoveryOffer, ARecoveredTabsSnapshotIsReplacedByTheNextTickAndGoesAtACleanClose)
{
    LeaveCrashedEditor({{"", 3}});
    StartAnswering({}, [&](QDialog& ADialog) { Answer(ADialog, "Recupera la copia"); });
    TDocumentSession& session = *Form->ActiveSession();
    RunWithSnapshot(session.Document(), session.History(), "test", [&] {
        session.Document().Cel(0, 0).SetPixel(1, 1, 2);
        return true;
    });
    ASSERT_EQ(Form->Autosave().AutosaveTick(), 1);
    Form->Autosave().FinishAutosaveWrites();
    const std::unique_ptr<TSpriteDocument> own = OwnSnapshot(session);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Cel(0, 0).GetPixel(0, 0), 3);
    EXPECT_EQ(own->Cel(0, 0).GetPixel(1, 1), 2) << "the tick wrote the change";
    EXPECT_EQ(RecoveryFiles(".quillmere").size(), 1u);
    // The close's question about the unsaved document: No.
    test::AnswerEveryModal(
        [](QDialog& ADialog) {
            auto* box = qobject_cast<QMessageBox*>(&ADialog);
            ASSERT_NE(box, nullptr) << test::DescribeDialog(ADialog);
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        },
        [&] { EXPECT_TRUE(Form->close()); });
    Form.reset();
    EXPECT_TRUE(RecoveryFiles(".quillmere").empty());
    EXPECT_TRUE(RecoveryFiles(".json").empty());
    EXPECT_TRUE(RecoveryFiles(".lock").empty());
}

// With autosave off the recovered copy is still the tab's only one on disk: it stays while other
// settings change, and goes when autosave is turned off again, as every snapshot does then.
TEST_F(RecoveryOffer, WithAutosaveOffTheRecoveredCopyStaysUntilAutosaveIsTurnedOffAgain)
{
    LeaveCrashedEditor({{File("sketch.quillmere"), 3}});
    test::WriteBytes(Config / "Quillmere" / "preferences.json", R"({"autosave": false})");
    StartAnswering({}, [&](QDialog& ADialog) { Answer(ADialog, "Recupera la copia"); });
    ASSERT_FALSE(Form->Preferences().AutosaveEnabled);
    const TDocumentSession& session = *Form->ActiveSession();
    ASSERT_NE(OwnSnapshot(session), nullptr);
    Form->Preferences().PixelGridOpacity = 20;
    Form->ApplyPreferences();
    EXPECT_NE(OwnSnapshot(session), nullptr);
    Form->Preferences().AutosaveEnabled = true;
    Form->ApplyPreferences();
    Form->Preferences().AutosaveEnabled = false;
    Form->ApplyPreferences();
    EXPECT_EQ(OwnSnapshot(session), nullptr);
}

// The checklist's recovered documents each become their tab's snapshot; the old session's lock
// goes with its last copy.
TEST_F(RecoveryOffer, EveryDocumentRecoveredFromTheChecklistIsOnDiskAsItsTabsSnapshot)
{
    LeaveCrashedEditor({{File("a.quillmere"), 3}, {"", 5}});
    StartAnswering({}, [](QDialog& ADialog) {
        ASSERT_NE(dynamic_cast<TFormSaveChanges*>(&ADialog), nullptr);
        QTest::mouseClick(ADialog.findChild<QPushButton*>("main"), Qt::LeftButton);
    });
    ASSERT_EQ(Form->Sessions().size(), 2u);
    std::set<int> pixels;
    for (const auto& session : Form->Sessions()) {
        const std::unique_ptr<TSpriteDocument> own = OwnSnapshot(*session);
        ASSERT_NE(own, nullptr) << session->Title();
        pixels.insert(own->Cel(0, 0).GetPixel(0, 0));
    }
    EXPECT_EQ(pixels, (std::set<int>{3, 5}));
    EXPECT_TRUE(Form->Autosave().Recovery()->FindOrphans().empty());
    EXPECT_EQ(RecoveryFiles(".quillmere").size(), 2u);
    EXPECT_EQ(RecoveryFiles(".lock").size(), 1u) << "this window's own";
}

// A copy that cannot become the tab's snapshot (a full disk) stays where it was, offered at a next
// start, until the tab's own snapshot is written by the next tick: the work is never in memory
// alone.
TEST_F(RecoveryOffer, ACopyThatCannotBecomeTheTabsSnapshotStaysUntilTheTabHasOne)
{
    LeaveCrashedEditor({{File("sketch.quillmere"), 3}});
    std::optional<test::TFileSizeLimit> full;
    StartAnswering({}, [&](QDialog& ADialog) {
        full.emplace(8);
        Answer(ADialog, "Recupera la copia");
    });
    ASSERT_TRUE(full->Held());
    full.reset();
    const TDocumentSession& session = *Form->ActiveSession();
    EXPECT_TRUE(session.Modified());
    EXPECT_EQ(OwnSnapshot(session), nullptr);
    ASSERT_EQ(Form->Autosave().Recovery()->FindOrphans().size(), 1u) << "the old copy is kept";
    ASSERT_EQ(Form->Autosave().AutosaveTick(), 1);
    Form->Autosave().FinishAutosaveWrites();
    const std::unique_ptr<TSpriteDocument> own = OwnSnapshot(session);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Cel(0, 0).GetPixel(0, 0), 3);
    EXPECT_TRUE(Form->Autosave().Recovery()->FindOrphans().empty()) << "its successor is on disk: the old copy went";
    EXPECT_EQ(RecoveryFiles(".quillmere").size(), 1u);
}

// The window started with the project's files: the recovered copy of one takes the place of its
// unchanged tab (where it stood among the tabs) and Save writes it to the file; a tab with
// changes of its own keeps them, and the copy opens beside it as before.
TEST_F(RecoveryOffer, ARecoveredProjectTakesThePlaceOfItsFilesUnchangedTabAndSaveWritesIt)
{
    const std::string a = File("a.quillmere");
    const std::string b = File("b.quillmere");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "the open tab has changes of its own" : "the open tab is unchanged");
        fs::remove_all(Recovery());
        fs::create_directories(Recovery());
        test::WriteProject(a);
        test::WriteProject(b);
        LeaveCrashedEditor({{a, 3}});
        StartAnswering({a, b}, [&](QDialog& ADialog) {
            if (changed) {
                Form->SwitchToSession(Form->Sessions().front().get());
                test::EditActive(*Form, "mine");
            }
            Answer(ADialog, "Recupera la copia");
        });
        if (!changed) {
            ASSERT_EQ(test::SessionTitles(*Form), (std::vector<std::string>{"a", "b"}));
            const TDocumentSession& recovered = *Form->Sessions().front();
            EXPECT_EQ(Form->ActiveSession(), &recovered);
            EXPECT_TRUE(recovered.Modified());
            EXPECT_FALSE(Form->Sessions()[1]->Modified());
            std::string told;
            test::AnswerEveryModal(
                [&](QDialog& ADialog) {
                    if (auto* box = qobject_cast<QMessageBox*>(&ADialog)) told += box->text().toStdString();
                    ADialog.accept();
                },
                [&] { Form->CommandAction("ActSave")->trigger(); });
            EXPECT_EQ(told, "");
            EXPECT_EQ(LoadProjectFile(a)->Cel(0, 0).GetPixel(0, 0), 3) << "Save wrote the recovered work";
        } else {
            ASSERT_EQ(Form->Sessions().size(), 3u);
            EXPECT_EQ(Form->Sessions()[0]->Document().Palette().Name(), "mine") << "its own changes stay";
            EXPECT_TRUE(Form->Sessions()[0]->Modified());
            EXPECT_EQ(Form->Sessions()[2]->Document().Cel(0, 0).GetPixel(0, 0), 3);
            EXPECT_EQ(Form->Sessions()[2]->FileName(), a);
            EXPECT_EQ(LoadProjectFile(a)->Cel(0, 0).GetPixel(0, 0), 0);
        }
        Form.reset();
    }
}

} // namespace
} // namespace qm
