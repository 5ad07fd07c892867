#pragma once
// Shared by the main window's tests: a window in capture mode or with the user's (temporary)
// settings, edits that go through the history, and the file dialogs answered by typing.

#include "mainwindow/UFormMain.h"

#include "files/UProjectFile.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USnapshotCommand.h"
#include "model/USpriteDocument.h"
#include "shell/ui/DialogTestUtils.h"
#include "support/ByteFiles.h"
#include "support/UndoSteps.h"
#include "views/core/UDocumentSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

// One undoable step on the window's active document: its palette is renamed.
inline void EditActive(TFormMain& AForm, const std::string& AName = "edited")
{
    TSpriteDocument& document = *AForm.Document();
    RunWithSnapshot(document, *AForm.History(), "test", [&] {
        document.Palette().SetPaletteName(AName);
        return true;
    });
}

// The menu entry at a path of source captions ("Vista/Controllo/Silhouette"), or null.
inline QAction* FindMenuAction(const TFormMain& AForm, const std::string& APath)
{
    QList<QAction*> entries = const_cast<TFormMain&>(AForm).MenuBar()->actions();
    size_t start = 0;
    QAction* found = nullptr;
    while (start <= APath.size()) {
        const size_t slash = APath.find('/', start);
        const std::string part = APath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        for (QAction* entry : entries) {
            const QObject* object = entry->menu() ? static_cast<QObject*>(entry->menu()) : entry;
            if (AForm.Actions().SourceText(object) == part) {
                found = entry;
                break;
            }
        }
        if (!found || slash == std::string::npos) break;
        entries = found->menu() ? found->menu()->actions() : QList<QAction*>();
        start = slash + 1;
    }
    return found;
}

// A project file of a 4 x 4 picture with one red pixel; each target path gets a PNG export target.
inline void WriteProject(const std::string& AFileName, const std::vector<std::string>& ATargets = {})
{
    TSpriteDocument document(TDocumentKind::Static, 4, 4);
    document.Palette().Add(0xFFFF0000u, "red");
    document.Cel(0, 0).SetPixel(1, 1, 1);
    TExportTargets targets;
    for (const std::string& path : ATargets) {
        TExportTarget target = TExportTarget::Default(TExportKind::Png);
        target.Path = path;
        targets.Add(target);
    }
    document.SetExportTargets(targets);
    SaveProjectFile(document, AFileName);
}

// The window's sessions' titles in tab order.
inline std::vector<std::string> SessionTitles(const TFormMain& AForm)
{
    std::vector<std::string> titles;
    for (const auto& session : AForm.Sessions()) titles.push_back(session->Title());
    return titles;
}

class TMainWindowTest : public testing::Test {
protected:
    void SetUp() override { Folder = MakeTestFolder("qm-mainwindow"); }
    void TearDown() override
    {
        Form.reset();
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
        // A test that switched the language leaves the next one the tests' own.
        SetLanguage("it");
    }
    // Capture mode keeps the user's settings out and turns error dialogs into status texts.
    void StartForm(bool ACapture, std::vector<std::string> AArgs = {})
    {
        if (ACapture) AArgs.insert(AArgs.begin(), "--capture=test");
        Form = std::make_unique<TFormMain>(&AArgs);
        SetLanguage("it");
    }
    std::string File(const std::string& AName) const { return (Folder / AName).string(); }
    std::string Status() const { return Form->StatusBar().Message()->text().toStdString(); }

    std::filesystem::path Folder;
    std::unique_ptr<TFormMain> Form;
};

// A window in capture mode showing one document, shown and active, for tests that drive it with
// mouse and key events.
class TDocumentWindowTest : public testing::Test {
protected:
    void Start(std::unique_ptr<TSpriteDocument> ADocument)
    {
        Document = ADocument.get();
        const std::vector<std::string> args = {"--capture=test"};
        Form = std::make_unique<TFormMain>(&args);
        SetLanguage("it");
        Form->OpenDocument(std::move(ADocument), "");
        Form->resize(1280, 800);
        Form->show();
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Context = Form->Context();
    }
    void TearDown() override
    {
        Form.reset();
        SetLanguage("it");
    }

    std::unique_ptr<TFormMain> Form;
    TSpriteDocument* Document = nullptr;
    TToolContext* Context = nullptr;
};

} // namespace qm::test
