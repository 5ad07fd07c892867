// The terrain generator dialog driven with mouse and key events offscreen: what it loads, what
// a change of category, style, atmosphere or colour does, the animated preview, and that a
// preview rendered for older settings is never shown.

#include "tilegen/ui/UFormTerrainGen.h"

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UTabOrder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <thread>

namespace qm {
namespace {

using test::ButtonNamed;
using test::ChooseItem;
using test::TypeValue;

std::unique_ptr<TSpriteDocument> Tileset()
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 32, 32);
    document->Palette().Add(0xFF336699u, "");
    document->SetSheet(TSheetLayout::Create(8, 8, 4, 4, 0, 0));
    auto tileset = TTileset::Create();
    document->SetTileset(tileset.get());
    return document;
}

class FormTerrainGen : public test::TItalianUiTest {
protected:
    void Open(const TTerrainGenParams& AParams, TTileTemplate ATemplate = TTileTemplate::Blob47,
              TFormTerrainGen::TPickColorProc APick = {})
    {
        Document = Tileset();
        if (!APick)
            APick = [this](QWidget*, const std::string& ATitle, TAlphaColor& AColor, int32_t) {
                Titles.push_back(ATitle);
                if (!PickAnswer) return false;
                AColor = PickAnswer;
                return true;
            };
        Form = std::make_unique<TFormTerrainGen>(nullptr, test::Theme(), *Document, ATemplate, "Prato", AParams, APick);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void TearDown() override { Form.reset(); }

    template <typename T>
    T* Named(const QString& ACaption) const
    {
        for (auto* widget : Form->findChildren<T*>())
            if (widget->text() == ACaption) return widget;
        ADD_FAILURE() << "no control " << ACaption.toStdString();
        return nullptr;
    }
    // The control in the row of a caption (the label left of it).
    template <typename T>
    T* InRow(const QString& ACaption) const
    {
        for (auto* label : Form->findChildren<QLabel*>()) {
            if (label->text() != ACaption || !label->isVisibleTo(Form.get())) continue;
            for (auto* control : label->parentWidget()->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly))
                if (control->y() == label->y() && control->x() > label->x()) return control;
        }
        ADD_FAILURE() << "no row " << ACaption.toStdString();
        return nullptr;
    }
    // Waits until the preview matches the controls again, checking every picture shown meanwhile.
    void Settle()
    {
        QElapsedTimer clock;
        clock.start();
        uint64_t seen = Form->Deliveries();
        while (Form->PreviewPending() && clock.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (Form->Deliveries() != seen) {
                seen = Form->Deliveries();
                EXPECT_EQ(Form->ShownParams(), Form->GetParams()) << "a preview of older settings was shown";
            }
        }
        ASSERT_FALSE(Form->PreviewPending());
        EXPECT_EQ(Form->ShownParams(), Form->GetParams());
    }

    std::unique_ptr<TSpriteDocument> Document;
    std::unique_ptr<TFormTerrainGen> Form;
    std::vector<std::string> Titles;
    TAlphaColor PickAnswer = 0;
};

// The dialog fits the screen it opens on (a low one scrolls the rows of the settings), every
// control of both row groups can be brought fully into view, by Tab as well, and OK confirms.
TEST_F(FormTerrainGen, FitsItsScreenWithEveryControlReachable)
{
    // The editor orders every dialog's tabs by position when it shows and focuses the first control.
    EnableDialogTabOrder(nullptr);
    struct TTabOrderOff {
        ~TTabOrderOff() { DisableDialogTabOrder(); }
    } tabOrderOff;
    for (const TTerrainStyle style : {TTerrainStyle::GrassOnDirt, TerrainStylesOfCategory(TTerrainCategory::Simple)[0]}) {
        SCOPED_TRACE(static_cast<int>(style));
        Open(TTerrainGenParams::Default(style));
        // The whole frame fits the screen's height, and its width where the screen is wider than
        // the dialog's fixed width (the offscreen platform's own screen is not).
        const QRect available = Form->screen()->availableGeometry();
        const QRect frame = Form->frameGeometry();
        EXPECT_GE(frame.top(), available.top());
        EXPECT_LE(frame.bottom(), available.bottom()) << frame.height() << " pixels high on a screen of " << available.height();
        if (available.width() >= frame.width()) {
            EXPECT_TRUE(available.contains(frame));
        }

        // From the first row, where the dialog opens, Tab walks down to the last one, each
        // control it reaches in full view.
        QComboBox* first = InRow<QComboBox>("Modello");
        QElapsedTimer clock;
        clock.start();
        while (QApplication::focusWidget() != first && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(QApplication::focusWidget(), first) << "the dialog opens with the focus on the first row";
        QCheckBox* last = Named<QCheckBox>("Usa solo i colori della palette");
        for (int i = 0; i < 60 && QApplication::focusWidget() != last; ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->visibleRegion(), QRegion(focused->rect())) << focused->metaObject()->className();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), last);
        EXPECT_EQ(last->visibleRegion(), QRegion(last->rect()));

        // Every control of the rows, the preview and the buttons can be scrolled fully into view.
        auto* scroll = Form->findChild<QScrollArea*>();
        QWidget* content = scroll ? scroll->widget() : nullptr;
        std::vector<QWidget*> containers = {Form.get(), content, Form->findChild<QWidget*>("TextureGroup"),
                                            Form->findChild<QWidget*>("SimpleGroup")};
        int controls = 0;
        for (QWidget* widget : Form->findChildren<QWidget*>()) {
            if (std::find(containers.begin(), containers.end(), widget) != containers.end() || widget == scroll ||
                std::find(containers.begin(), containers.end(), widget->parentWidget()) == containers.end() ||
                !widget->isVisibleTo(Form.get()))
                continue;
            if (content && content->isAncestorOf(widget)) scroll->ensureWidgetVisible(widget, 0, 0);
            const QRect inForm(widget->mapTo(Form.get(), QPoint(0, 0)), widget->size());
            EXPECT_TRUE(Form->rect().contains(inForm)) << widget->metaObject()->className() << " at " << inForm.y();
            EXPECT_EQ(widget->visibleRegion(), QRegion(widget->rect()))
                << widget->metaObject()->className() << " cut at " << inForm.y();
            ++controls;
        }
        EXPECT_GT(controls, 40);

        QPushButton* ok = ButtonNamed(*Form, "Genera");
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(Form->result(), QDialog::Accepted);
        EXPECT_FALSE(Form->isVisible());
        Form.reset();
    }
}

TEST_F(FormTerrainGen, OpensWithTheSettingsAndAPreview)
{
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::Snow);
    params.Seed = 0;
    params.Roughness = 33;
    params.Atmospheres = {TTerrainAtmosphere::Horror};
    Open(params, TTileTemplate::Corners16);
    EXPECT_EQ(Form->windowTitle().toStdString(), "Genera terreno");
    EXPECT_EQ(Form->width(), 950);
    // The first preview is there before any event: rendered while the dialog was made.
    EXPECT_EQ(Form->Deliveries(), 1u);
    EXPECT_EQ(Form->PictureCount(), 1);
    EXPECT_FALSE(Form->PreviewPending());
    ASSERT_NE(Form->ShownPicture(), nullptr);
    EXPECT_EQ(Form->ShownPicture()->width(), 15 * 8);
    EXPECT_EQ(Form->InfoText().rfind("Il tileset si ricrea da zero", 0), 0u);

    EXPECT_EQ(InRow<QComboBox>("Modello")->currentText(), "Angoli 16");
    EXPECT_EQ(InRow<QComboBox>("Tipo")->currentText().toStdString(), Translate(TerrainStyleName(TTerrainStyle::Snow)));
    EXPECT_EQ(InRow<QSpinBox>("Seme")->value(), 1);
    EXPECT_EQ(InRow<QSpinBox>("Irregolarità del bordo")->value(), 33);
    EXPECT_TRUE(Named<QCheckBox>("Horror")->isChecked());
    EXPECT_EQ(Form->GetTemplate(), TTileTemplate::Corners16);
    EXPECT_EQ(Form->GetTerrainName(), "Prato");
    TTerrainGenParams expected = params;
    expected.Seed = 1;
    EXPECT_EQ(Form->GetParams(), expected);
    EXPECT_NE(ButtonNamed(*Form, "Genera"), nullptr);
    EXPECT_NE(ButtonNamed(*Form, "Annulla"), nullptr);
}

TEST_F(FormTerrainGen, ACategoryBringsItsFirstStyleWithItsDefaultsAndKeepsTheSeed)
{
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    params.Seed = 321;
    params.Variants = 5;
    params.Light = TLightDirection::East;
    params.Roughness = 90;
    Open(params);
    QWidget* texture = Form->findChild<QWidget*>("TextureGroup");
    QWidget* flat = Form->findChild<QWidget*>("SimpleGroup");
    ASSERT_TRUE(texture && flat);
    EXPECT_TRUE(texture->isVisible());
    EXPECT_FALSE(flat->isVisible());

    // The last category is the flat colour; its one style hides the texture rows.
    QComboBox* category = InRow<QComboBox>("Categoria");
    ChooseItem(category, kTerrainCategoryCount - 1);
    const std::vector<TTerrainStyle> styles = TerrainStylesOfCategory(TTerrainCategory::Simple);
    EXPECT_EQ(Form->SelectedStyle(), styles.front());
    EXPECT_EQ(Form->GetParams(), TerrainGenStyleChange(params, styles.front()));
    EXPECT_FALSE(texture->isVisible());
    EXPECT_TRUE(flat->isVisible());

    // Its border: ticked by mouse, a width typed; they become the style's curb.
    QCheckBox* border = Named<QCheckBox>("Bordo del terreno");
    QTest::mouseClick(border, Qt::LeftButton, Qt::NoModifier, QPoint(8, border->height() / 2));
    EXPECT_TRUE(InRow<QSpinBox>("Spessore del bordo (px)")->isEnabled());
    TypeValue(InRow<QSpinBox>("Spessore del bordo (px)"), 4);
    EXPECT_TRUE(Form->GetParams().PavingCurb);
    EXPECT_EQ(Form->GetParams().CurbWidth, 4);

    // Back to the natural styles, then another style of the list: defaults again, seed kept.
    ChooseItem(category, 0);
    QComboBox* style = InRow<QComboBox>("Tipo");
    ChooseItem(style, 3);
    const TTerrainStyle chosen = TerrainStylesOfCategory(TTerrainCategory::Natural)[3];
    EXPECT_EQ(Form->GetParams(), TerrainGenStyleChange(params, chosen));
    EXPECT_TRUE(texture->isVisible());
    Settle();
}

TEST_F(FormTerrainGen, AnAtmosphereShowsItsOwnMapUntilItIsCleared)
{
    Open(TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt));
    QComboBox* view = nullptr;
    for (auto* combo : Form->findChildren<QComboBox*>())
        if (combo->count() == 5 && combo->itemText(1) == "Atlante") view = combo;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->itemText(3), "Mappa di prova: Notte");
    QCheckBox* night = Named<QCheckBox>("Notte");
    QCheckBox* autumn = Named<QCheckBox>("Autunno");
    const QPoint box(8, night->height() / 2);

    QTest::mouseClick(night, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(view->currentIndex(), 3);
    QTest::mouseClick(autumn, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(view->currentIndex(), 2);
    ChooseItem(view, 3);
    QTest::mouseClick(autumn, Qt::LeftButton, Qt::NoModifier, box);  // not the view shown: stays
    EXPECT_EQ(view->currentIndex(), 3);
    QTest::mouseClick(night, Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_TRUE(Form->GetParams().Atmospheres.IsEmpty());

    // The atlas: tiles with one-pixel lines between them.
    ChooseItem(view, 1);
    Settle();
    int32_t columns = 0, rows = 0;
    TemplateAtlasSize(TTileTemplate::Blob47, columns, rows);
    EXPECT_EQ(Form->ShownPicture()->width(), columns * 9 - 1);
}

TEST_F(FormTerrainGen, ColourButtonsAskAndACancelKeepsTheColour)
{
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    params.Outside = TTerrainOutside::Transparent;
    Open(params);
    // The base row's button comes first; the outside one is off while the outside is transparent.
    std::vector<QPushButton*> buttons;
    for (auto* button : Form->findChildren<QPushButton*>())
        if (button->text() == "Scegli…" && button->isVisibleTo(Form.get())) buttons.push_back(button);
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* A, QPushButton* B) {
        return A->mapTo(A->window(), QPoint()).y() < B->mapTo(B->window(), QPoint()).y();
    });
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());

    PickAnswer = 0;
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(Form->GetParams().BaseColor, params.BaseColor);
    PickAnswer = 0x00ABCDEFu;
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(Form->GetParams().BaseColor, 0xFFABCDEFu);  // taken opaque
    EXPECT_EQ(Titles, (std::vector<std::string>{"Colore di base", "Colore di base"}));

    // A filled outside: the button wakes up; another material brings its colour.
    ChooseItem(InRow<QComboBox>("Esterno"), 1);
    EXPECT_TRUE(buttons[1]->isEnabled());
    QComboBox* material = InRow<QComboBox>("Terreno esterno");
    EXPECT_TRUE(material->isEnabled());
    ChooseItem(material, static_cast<int>(TTerrainMaterial::Snow));
    EXPECT_EQ(Form->GetParams().OutsideColor, MaterialColor(TTerrainMaterial::Snow));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(Titles.back(), "Colore esterno");
    EXPECT_EQ(Form->GetParams().OutsideColor, 0xFFABCDEFu);
    Settle();
}

// The rows that a tick or the outside choice turns on are off with a hint naming that choice;
// the choice, made with the mouse or the keyboard, turns them on and takes the hint away.
TEST_F(FormTerrainGen, RowsTurnedOffByAChoiceSayWhichChoiceTurnsThemOn)
{
    const QString outside = "Si attiva con Esterno: Pieno, con un secondo terreno";
    const auto filled = [this] { ChooseItem(InRow<QComboBox>("Esterno"), 1); };
    struct TCase {
        TTerrainStyle Style;
        std::function<QWidget*()> Control;
        QString Hint;
        std::function<void()> TurnOn;
    };
    const std::vector<TCase> cases = {
        {TTerrainStyle::GrassOnDirt, [this] { return InRow<QComboBox>("Terreno esterno"); }, outside, filled},
        {TTerrainStyle::Simple, [this] { return InRow<QSpinBox>("Spessore del bordo (px)"); },
         "Si attiva spuntando Bordo del terreno",
         [this] {
             auto* box = Named<QCheckBox>("Bordo del terreno");
             QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
         }},
        {TTerrainStyle::Simple, [this] { return Named<QCheckBox>("Rumore nell'esterno"); }, outside, filled},
    };
    for (const TCase& item : cases) {
        TTerrainGenParams params = TTerrainGenParams::Default(item.Style);
        params.Outside = TTerrainOutside::Transparent;
        Open(params);
        QWidget* control = item.Control();
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->isEnabled()) << item.Hint.toStdString();
        EXPECT_EQ(control->toolTip(), item.Hint);
        item.TurnOn();
        EXPECT_TRUE(control->isEnabled()) << item.Hint.toStdString();
        EXPECT_EQ(control->toolTip(), "");
    }
}

TEST_F(FormTerrainGen, AMovingTerrainCyclesItsPicturesAtItsDuration)
{
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::ShallowWater);
    params.Frames = 1;
    Open(params, TTileTemplate::Sides16);
    EXPECT_FALSE(Form->Animating());
    QSpinBox* duration = InRow<QSpinBox>("Durata del frame (ms)");
    EXPECT_FALSE(duration->isEnabled());
    TypeValue(InRow<QSpinBox>("Frame dell'animazione"), 3);
    EXPECT_TRUE(duration->isEnabled());
    TypeValue(duration, 60);
    Settle();
    EXPECT_EQ(Form->PictureCount(), 3);
    EXPECT_TRUE(Form->Animating());
    EXPECT_EQ(Form->AnimationInterval(), 60);
    const QImage first = *Form->ShownPicture();
    QElapsedTimer clock;
    clock.start();
    while (Form->ShownFrame() == 0 && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_NE(Form->ShownFrame(), 0);
    EXPECT_NE(*Form->ShownPicture(), first);

    // A still style stops the cycle.
    ChooseItem(InRow<QComboBox>("Categoria"), 0);
    Settle();
    EXPECT_EQ(Form->PictureCount(), 1);
    EXPECT_FALSE(Form->Animating());
}

TEST_F(FormTerrainGen, APreviewOfOlderSettingsIsNeverShown)
{
    TTerrainGenParams params = TTerrainGenParams::Default(TTerrainStyle::GrassOnDirt);
    params.Variants = 8;
    Open(params);
    QSpinBox* seed = InRow<QSpinBox>("Seme");
    QSpinBox* extent = InRow<QSpinBox>("Ampiezza del terreno");
    for (int round = 0; round < 3; ++round) {
        // A render for one seed is under way or just done, its picture not yet taken...
        TypeValue(seed, 100 + round);
        const uint64_t posted = Form->PreviewJobsPosted();
        QElapsedTimer clock;
        clock.start();
        while (Form->PreviewJobsPosted() == posted && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_GT(Form->PreviewJobsPosted(), posted);
        const uint64_t ended = Form->PreviewJobsEnded();
        while (Form->PreviewJobsEnded() == ended && clock.elapsed() < 20000) std::this_thread::yield();
        // ...when another setting comes: the older picture must not appear.
        TypeValue(extent, 30 + round);
        Settle();
    }
    EXPECT_EQ(Form->ShownParams().Seed, 102u);
    EXPECT_EQ(Form->ShownParams().Extent, 32);
}

} // namespace
} // namespace qm
