// Keys with Alt and AltGr in the script window's code: as the window system hands them over
// (shortcuts and mnemonics see them before the editor), and, under an X server with a window
// manager, pressed on the Italian, German, French and Spanish keyboard layouts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <string>

#include "scripting/ui/UCodeEditor.h"
#include "scripting/ui/UFormScriptEditor.h"
#include "shell/ui/DialogTestUtils.h"
#include "support/RealInput.h"

namespace qm::test {
namespace {

class ScriptWindowAltKeys : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        Form = std::make_unique<TFormScriptEditor>(nullptr, Theme());
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->Editor()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Form->Editor()->hasFocus(); }));
        Form->Editor()->Code().SetCaret({0, 0}, false);
    }
    void TearDown() override { Form.reset(); }
    std::string FirstLine() const { return Form->Editor()->Code().GetLine(0); }

    std::unique_ptr<TFormScriptEditor> Form;
};

// Alt+E, Alt+X and Alt+Q with the caret in the new window's code leave "-- Comando: …" as it is,
// and so do other keys with Alt; a mnemonic of the window takes its Alt key. AltGr, which X11
// sends as a group switch with the layout's character, types it; so does Ctrl+Alt, AltGr on
// some keyboards, and a character composed from a dead key.
TEST_F(ScriptWindowAltKeys, AltKeysTypeNothingWhileAltGrAndDeadKeysType)
{
    const std::string first = FirstLine();
    ASSERT_TRUE(first.starts_with("-- Comando: ")) << first;
    const std::string text = Form->Editor()->Code().GetText();
    for (const auto& [key, typed] : {std::pair{Qt::Key_E, "e"}, std::pair{Qt::Key_X, "x"}, std::pair{Qt::Key_Q, "q"}})
        RealKey(Form.get(), key, Qt::AltModifier, typed);
    EXPECT_EQ(FirstLine(), first);
    RealKey(Form.get(), Qt::Key_E, Qt::AltModifier | Qt::ShiftModifier, "E");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space, Qt::Key_Delete})
        RealKey(Form.get(), key, Qt::AltModifier, key == Qt::Key_Return ? "\r" : key == Qt::Key_Tab ? "\t" : key == Qt::Key_Space ? " " : "");
    EXPECT_EQ(Form->Editor()->Code().GetText(), text) << "a key with Alt changed the code";
    EXPECT_EQ(Form->Editor()->Code().Caret(), (TCodePos{0, 0}));
    EXPECT_TRUE(Form->Editor()->hasFocus());

    auto* mnemonic = new QPushButton(QStringLiteral("&Zeta"), Form.get());
    mnemonic->show();
    int clicks = 0;
    QObject::connect(mnemonic, &QPushButton::clicked, [&clicks] { ++clicks; });
    RealKey(Form.get(), Qt::Key_Z, Qt::AltModifier, "z");
    EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks == 1; })) << "the window's mnemonic takes its Alt key";
    EXPECT_EQ(FirstLine(), first);
    delete mnemonic;
    Form->Editor()->setFocus();

    RealKey(Form.get(), Qt::Key_At, Qt::GroupSwitchModifier, "@");
    RealKey(Form.get(), Qt::Key_BraceLeft, Qt::GroupSwitchModifier | Qt::ShiftModifier, "{");
    RealKey(Form.get(), Qt::Key_BracketLeft, Qt::ControlModifier | Qt::AltModifier, "[");
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("ê"));
    QApplication::sendEvent(Form->Editor(), &composed);
    EXPECT_EQ(FirstLine(), "@{[ê" + first);
}

// The same with real keys: the X server turns key presses on each layout into what Qt hands the
// window. Alt with a letter types nothing (a comma typed after them shows that every key has
// arrived); AltGr with the keys that give "@", "{", "[", "\", "~" and "|" types them, and a dead
// key followed by "e" types the accented letter.
TEST_F(ScriptWindowAltKeys, RealKeysOnItalianGermanFrenchAndSpanishLayouts)
{
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    const QString setxkbmap = QStandardPaths::findExecutable("setxkbmap");
    if (xdotool.isEmpty() || setxkbmap.isEmpty()) GTEST_SKIP() << "needs xdotool and setxkbmap";
    const auto run = [](const QString& AProgram, const QStringList& AArguments) {
        ASSERT_EQ(QProcess::execute(AProgram, AArguments), 0) << AProgram.toStdString() << " " << AArguments.join(' ').toStdString();
    };
    // The first line until it starts with AStart, after the keys given to xdotool.
    const auto keysGive = [&](const QStringList& AKeys, const std::string& AStart) {
        run(xdotool, AKeys);
        return QTest::qWaitFor([&] { return FirstLine().starts_with(AStart); }, 10000);
    };
    const auto altGr = [](const char* AKey) { return QStringList{"keydown", "ISO_Level3_Shift", "key", AKey, "keyup", "ISO_Level3_Shift"}; };
    struct TLayout {
        const char* Name;
        // The keys (by what they type alone) that give "@", "{", "[", "\", "~" and "|" with AltGr,
        // null where the layout types the character without AltGr.
        const char* AltGrKeys[6];
        QStringList DeadKeyE;
        const char* Accented;
    };
    const TLayout layouts[] = {
        {"it", {"ograve", "shift+egrave", "egrave", nullptr, "igrave", nullptr}, altGr("ugrave") << "key" << "e", "è"},
        {"de", {"q", "7", "8", "ssharp", "plus", "less"}, {"key", "dead_circumflex", "e"}, "ê"},
        {"fr", {"agrave", "apostrophe", "parenleft", "underscore", "eacute", "minus"}, {"key", "dead_circumflex", "e"}, "ê"},
        {"es", {"2", "dead_acute", "dead_grave", "masculine", "4", "1"}, {"key", "dead_acute", "e"}, "é"},
    };
    const char* characters[6] = {"@", "{", "[", "\\", "~", "|"};
    for (const TLayout& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        run(setxkbmap, {layout.Name});
        Form->Editor()->Code().SetText("-- Comando: prova");
        Form->Editor()->Code().SetCaret({0, 0}, false);
        ASSERT_TRUE(keysGive({"key", "alt+e", "alt+x", "alt+q", "comma"}, ","));
        EXPECT_EQ(FirstLine(), ",-- Comando: prova");
        std::string expected = ",-- Comando: prova";
        for (int i = 0; i < 6; ++i) {
            if (!layout.AltGrKeys[i]) continue;
            Form->Editor()->Code().SetCaret({0, 0}, false);
            expected = characters[i] + expected;
            EXPECT_TRUE(keysGive(altGr(layout.AltGrKeys[i]), characters[i])) << characters[i] << " gave " << FirstLine();
        }
        Form->Editor()->Code().SetCaret({0, 0}, false);
        expected = layout.Accented + expected;
        EXPECT_TRUE(keysGive(layout.DeadKeyE, layout.Accented)) << FirstLine();
        EXPECT_EQ(FirstLine(), expected);
    }
    run(setxkbmap, {"us"});
}

} // namespace
} // namespace qm::test
