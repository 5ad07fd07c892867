#pragma once
// The About box: logo, name, version and purpose, author, links, privacy note and donation.

#include "shell/UTheme.h"

#include <QDialog>

class QVBoxLayout;
class QLabel;

namespace qm {

class TFormAbout : public QDialog {
public:
    TFormAbout(QWidget* AOwner, const IThemePtr& ATheme);

    QWidget* Content() const { return FContent; }
    QWidget* PrivacyBox() const { return FPrivacy; }
    // "Chiudi" is both the default and the cancel button: Esc closes with OK too.
    void reject() override { accept(); }

private:
    QLabel* AddText(QVBoxLayout* ALayout, const std::string& AText, double ASize, TAlphaColor AColor, bool ASemibold,
                    int ATopMargin);

    TThemeTokens FTokens;
    QWidget* FContent;
    QWidget* FPrivacy;
};

} // namespace qm
