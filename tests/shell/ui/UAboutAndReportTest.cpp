/*
 * Tests the About box, the bug report form and the link check in front of the desktop opener,
 * working each form through mouse clicks, typed keys and direct calls. The fixture sets the
 * Italian texts, saves the author's contact and puts in a recording opener, so every link a form
 * would open lands in Opened. TearDown puts the contact back and clears the opener. WithModal runs
 * exec and answers the dialog from inside its own event loop, so the tests can check what exec
 * returns.
 */
#include "shell/UAuthorInfo.h"
#include "shell/UThemeCatalog.h"
#include "shell/ui/DialogTestUtils.h"
#include "shell/ui/UAppLogo.h"
#include "shell/ui/UFormAbout.h"
#include "shell/ui/UFormBugReport.h"
#include "shell/ui/UShellOpen.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace qm;
using qm::test::ButtonNamed;
using qm::test::Theme;
using qm::test::TypeKey;
using qm::test::WithModal;

namespace {

// Sets the author's contact for one test and watches the links that would be opened.
class AboutAndReport : public qm::test::TItalianUiTest {
protected:
    void SetUp() override
    {
        // The base sets the language first, so forms built later show the Italian texts these
        // tests compare.
        TItalianUiTest::SetUp();
        // Saved so that WithContact's changes are undone in TearDown and never reach another test.
        FSaved = AuthorContact();
        // The opener records the link and reports success, so the forms behave as if the link had
        // opened.
        SetUrlOpener([this](const std::string& AUrl) {
            Opened.push_back(AUrl);
            return true;
        });
    }
    void TearDown() override
    {
        AuthorContact() = FSaved;
        // The recording opener captures this fixture, so it is cleared before the fixture goes
        // away.
        SetUrlOpener({});
    }
    // The forms read the contact when they are built: the link test measures a plain form before
    // calling this.
    void WithContact()
    {
        AuthorContact().WebSite = "https://quillmere.example/";
        AuthorContact().SupportEmail = "help@quillmere.example";
    }

    std::vector<std::string> Opened;

private:
    TAuthorContact FSaved;
};

// Without AWithLog the report carries no crash log, so its include-log box is disabled and
// unchecked.
TBugReportInfo Info(bool AWithLog)
{
    TBugReportInfo info{"1.2.3", "Debian 12", "it", "sprite.qm 32 x 32", "Riempi", "", ""};
    if (AWithLog) {
        info.CrashLogName = "crash-2026.log";
        info.CrashLog = "Eccezione: accesso non valido";
    }
    return info;
}

} // namespace

TEST_F(AboutAndReport, LogoIsAPixelPictureOf128Pixels)
{
    const QImage logo = AppLogoImage();
    ASSERT_EQ(logo.size(), QSize(128, 128));
    // Four by four blocks of one colour, transparent corners, something drawn.
    for (int y = 0; y < 128; y += 4)
        for (int x = 0; x < 128; x += 4) ASSERT_EQ(logo.pixel(x, y), logo.pixel(x + 3, y + 3)) << x << "," << y;
    // Both opposite corners must be fully transparent.
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(127, 127)), 0);
    // Counts fully opaque pixels: more than an eighth of the picture (2048 of 16384) must be
    // drawn.
    int drawn = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) drawn += qAlpha(logo.pixel(x, y)) == 255;
    EXPECT_GT(drawn, 128 * 128 / 8);
}

TEST_F(AboutAndReport, AboutBoxHidesLinksAndDonationWithoutContact)
{
    TFormAbout about(nullptr, Theme());
    EXPECT_EQ(about.windowTitle(), "Informazioni su Quillmere");
    EXPECT_EQ(about.width(), 480);
    EXPECT_EQ(about.Content()->geometry().topLeft(), QPoint(20, 20));
    // The content sits at 20,20 and the form adds 20 below it as well, so the height is content
    // plus 40.
    EXPECT_EQ(about.height(), about.Content()->height() + 40);
    // Without a contact these controls are not created at all, so findChild finds nothing.
    EXPECT_EQ(about.findChild<QPushButton*>("Donate"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("SiteHeading"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("SupportHeading"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("SiteLink"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("SupportLink"), nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("Logo")->pixmap().size(), QSize(64, 64));
}

TEST_F(AboutAndReport, AboutBoxLinksOpenTheSiteTheAddressAndTheDonationPage)
{
    // A form built before WithContact gives the height without links; the form with links must be
    // taller.
    const int plainHeight = TFormAbout(nullptr, Theme()).height();
    WithContact();
    TFormAbout about(nullptr, Theme());
    about.show();
    EXPECT_GT(about.height(), plainHeight);
    for (const char* name : {"SiteLink", "SupportLink"}) {
        auto* link = about.findChild<QLabel*>(name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        // The site is clicked before the support address, which sets the order expected in Opened.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, 4));
    }
    QPushButton* donate = about.findChild<QPushButton*>("Donate");
    ASSERT_NE(donate, nullptr);
    EXPECT_EQ(donate->width(), 180);
    // The donation page is the site address followed by the language and "donate/".
    EXPECT_EQ(donate->toolTip(), "https://quillmere.example/it/donate/");
    QTest::mouseClick(donate, Qt::LeftButton);
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://quillmere.example/", "mailto:help@quillmere.example",
                                                "https://quillmere.example/it/donate/"}));
    // Close is 96 wide at the right of the content; Enter and Esc both close with OK.
    QPushButton* close = about.findChild<QPushButton*>("Close");
    EXPECT_EQ(close->width(), 96);
    // The right edge at 460 is the 480 width less the 20 margin, matching the content's left
    // margin.
    EXPECT_EQ(close->mapTo(&about, QPoint(close->width(), 0)).x(), 460);
    about.hide();
    // exec runs once per key, and each of Enter and Esc must end it with Accepted.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape})
        EXPECT_EQ(WithModal([key](QDialog& ADialog) { TypeKey(ADialog, key); }, [&] { return about.exec(); }),
                  QDialog::Accepted);
}

TEST_F(AboutAndReport, AboutBoxGrowsWithTheBodyTextAndThePrivacyBoxEnclosesItsTexts)
{
    TThemeTokens tokens = DefaultThemeTokens();
    const int normal = TFormAbout(nullptr, std::make_shared<TTheme>(tokens)).height();
    // Both font sizes grow by 8, so the laid-out form must come out taller.
    tokens.Fonts.SizeBody += 8;
    tokens.Fonts.SizeLabel += 8;
    TFormAbout large(nullptr, std::make_shared<TTheme>(tokens));
    large.show();
    EXPECT_GT(large.height(), normal);
    QWidget* box = large.PrivacyBox();
    const auto texts = box->findChildren<QLabel*>();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->geometry().top(), 10);
    EXPECT_EQ(texts[0]->geometry().left(), 14);
    // bottom() + 1 is the first row below the second text, so the box leaves 12 pixels under it,
    // against 10 above and 14 to the left.
    EXPECT_EQ(texts[1]->geometry().bottom() + 1 + 12, box->height());
    // The second text is tall enough for its wrapped lines at its own width.
    EXPECT_GE(texts[1]->height(), texts[1]->heightForWidth(texts[1]->width()));
    // Everything fits: the button row ends 20 pixels above the bottom.
    QPushButton* close = large.findChild<QPushButton*>("Close");
    EXPECT_EQ(close->mapTo(&large, QPoint(0, close->height())).y(), large.height() - 20);
}

TEST_F(AboutAndReport, ReportFirstPageLayoutAndCrashLogChoice)
{
    TFormBugReport report(nullptr, Theme(), Info(false));
    EXPECT_EQ(report.windowTitle(), "Segnala un errore");
    EXPECT_EQ(report.size(), QSize(640, 580));
    // Every field has a 16 pixel margin on each side: 640 - 2 * 16 = 608 wide.
    EXPECT_EQ(report.Steps()->geometry(), QRect(16, 98, 608, 150));
    EXPECT_EQ(report.Happened()->geometry(), QRect(16, 282, 608, 80));
    EXPECT_EQ(report.Expected()->geometry(), QRect(16, 396, 608, 60));
    EXPECT_EQ(report.IncludeLog()->geometry(), QRect(16, 468, 608, 24));
    EXPECT_EQ(report.Steps()->toPlainText(), "1. \n2. \n3. ");
    EXPECT_FALSE(report.IncludeLog()->isEnabled());
    EXPECT_FALSE(report.IncludeLog()->isChecked());
    // Prepare ends at 624 (640 less 16); Cancel is 96 wide and leaves 8 pixels before it (360 + 96
    // = 456).
    EXPECT_EQ(report.findChild<QPushButton*>("Prepare")->geometry(), QRect(464, 536, 160, 28));
    EXPECT_EQ(report.findChild<QPushButton*>("Cancel")->geometry(), QRect(360, 536, 96, 28));
    report.show();
    QTest::mouseClick(report.findChild<QPushButton*>("Prepare"), Qt::LeftButton);
    // With no crash log the prepared text names neither a log file nor the error log.
    EXPECT_FALSE(report.Text()->toPlainText().contains("crash-2026.log"));
    EXPECT_FALSE(report.Text()->toPlainText().contains("registro degli errori"));

    TFormBugReport withLog(nullptr, Theme(), Info(true));
    EXPECT_TRUE(withLog.IncludeLog()->isEnabled());
    EXPECT_TRUE(withLog.IncludeLog()->isChecked());
    EXPECT_TRUE(withLog.IncludeLog()->text().contains("crash-2026.log"));
    withLog.show();
    withLog.ShowText();
    EXPECT_TRUE(withLog.Text()->toPlainText().contains("accesso non valido"));
    // Back on the first page, a click on the box unticks it, and the text shown next leaves the
    // log out.
    withLog.EditDescription();
    QTest::mouseClick(withLog.IncludeLog(), Qt::LeftButton);
    withLog.ShowText();
    EXPECT_FALSE(withLog.Text()->toPlainText().contains("accesso non valido"));
}

TEST_F(AboutAndReport, PrepareEditAndPrepareAgainRecomposes)
{
    WithContact();
    TFormBugReport report(nullptr, Theme(), Info(false));
    report.show();
    // Focus first, so the typed keys reach the field.
    report.Happened()->setFocus();
    QTest::keyClicks(report.Happened(), "si chiude");
    QTest::mouseClick(report.findChild<QPushButton*>("Prepare"), Qt::LeftButton);
    EXPECT_TRUE(report.ResultPage()->isVisible());
    EXPECT_FALSE(report.DescribePage()->isVisible());
    EXPECT_TRUE(report.Text()->isReadOnly());
    // The text fills the second page from 64 down to 520, above the button row.
    EXPECT_EQ(report.Text()->geometry(), QRect(16, 64, 608, 456));
    EXPECT_TRUE(report.Text()->toPlainText().contains("si chiude"));
    QTest::mouseClick(report.findChild<QPushButton*>("Copy"), Qt::LeftButton);
    EXPECT_EQ(report.Copied()->text(), "Testo copiato.");
    EXPECT_EQ(QApplication::clipboard()->text(), report.Text()->toPlainText());

    QTest::mouseClick(report.findChild<QPushButton*>("Edit"), Qt::LeftButton);
    EXPECT_TRUE(report.DescribePage()->isVisible());
    EXPECT_TRUE(report.Happened()->toPlainText().contains("si chiude"));
    report.Happened()->setPlainText("resta aperto");
    QTest::mouseClick(report.findChild<QPushButton*>("Prepare"), Qt::LeftButton);
    EXPECT_TRUE(report.Text()->toPlainText().contains("resta aperto"));
    EXPECT_FALSE(report.Text()->toPlainText().contains("si chiude"));
    // Preparing the text again clears the note that it was copied.
    EXPECT_TRUE(report.Copied()->text().isEmpty());

    QTest::mouseClick(report.findChild<QPushButton*>("Mail"), Qt::LeftButton);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_TRUE(Opened[0].starts_with("mailto:help@quillmere.example?subject="));
    // Spaces in the body are percent-encoded, and the whole link stays within 1800 characters.
    EXPECT_NE(Opened[0].find("resta%20aperto"), std::string::npos);
    EXPECT_LE(Opened[0].size(), 1800u);
}

TEST_F(AboutAndReport, LongReportOpensAnEmailWithoutBody)
{
    WithContact();
    TFormBugReport report(nullptr, Theme(), Info(false));
    report.show();
    // 2000 characters push the link past the limit, so the email opens with its subject only,
    // without the body.
    report.Steps()->setPlainText(QString(2000, QChar('x')));
    report.ShowText();
    QTest::mouseClick(report.findChild<QPushButton*>("Mail"), Qt::LeftButton);
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_TRUE(Opened[0].starts_with("mailto:help@quillmere.example?subject="));
    EXPECT_EQ(Opened[0].find("body="), std::string::npos);
    EXPECT_EQ(Opened[0].find("xxxx"), std::string::npos);
}

TEST_F(AboutAndReport, ReportWithoutSupportAddressOffersNoEmail)
{
    TFormBugReport report(nullptr, Theme(), Info(false));
    report.show();
    report.ShowText();
    // With no support address the email button and the address stay hidden while Copy stays.
    EXPECT_FALSE(report.findChild<QPushButton*>("Mail")->isVisible());
    EXPECT_FALSE(report.findChild<QLabel*>("Address")->isVisible());
    EXPECT_TRUE(report.findChild<QPushButton*>("Copy")->isVisible());
    // Called directly, WriteEmail still opens nothing without an address.
    report.WriteEmail();
    EXPECT_TRUE(Opened.empty());
    report.hide();
    // Closing from the second page answers OK; cancelling the first page answers Cancel.
    EXPECT_EQ(WithModal([](QDialog& ADialog) { QTest::mouseClick(ButtonNamed(ADialog, "Chiudi"), Qt::LeftButton); },
                        [&] { return report.exec(); }),
              QDialog::Accepted);
    // A new form is still on its first page, where Esc cancels.
    TFormBugReport other(nullptr, Theme(), Info(false));
    EXPECT_EQ(WithModal([](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Escape); }, [&] { return other.exec(); }),
              QDialog::Rejected);
}

TEST(ShellOpen, OnlyWebAndMailLinksReachTheDesktop)
{
    std::vector<std::string> opened;
    // A plain test has no fixture, so it sets its own recording opener and clears it at the end.
    SetUrlOpener([&](const std::string& AUrl) {
        opened.push_back(AUrl);
        return true;
    });
    // None of these refused links (a file link, a bare path, script, an empty string, a share) may
    // open.
    for (const char* refused : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "", "smb://host/share"})
        EXPECT_FALSE(OpenUrl(refused)) << refused;
    for (const char* accepted : {"https://example.org/", "http://example.org/a?b=c", "mailto:a@example.org"})
        EXPECT_TRUE(OpenUrl(accepted)) << accepted;
    SetUrlOpener({});
    // Only the three accepted links reached the opener; the refused ones never called it.
    EXPECT_EQ(opened.size(), 3u);
}
