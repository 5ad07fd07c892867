#pragma once
// Helps the user write a reproducible error report: a page asking for the steps and what went
// wrong, then a page with the composed text to copy or to send by e-mail. Nothing is sent by
// the program itself.

#include "shell/UBugReport.h"
#include "shell/UTheme.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qm {

class TFormBugReport : public QDialog {
public:
    TFormBugReport(QWidget* AOwner, const IThemePtr& ATheme, const TBugReportInfo& AInfo);

    // Composes the report from the first page and shows the second.
    void ShowText();
    // Back to the first page, the texts kept.
    void EditDescription();
    void CopyText();
    void WriteEmail();

    QWidget* DescribePage() const { return FDescribe; }
    QWidget* ResultPage() const { return FResult; }
    QPlainTextEdit* Steps() const { return FSteps; }
    QPlainTextEdit* Happened() const { return FHappened; }
    QPlainTextEdit* Expected() const { return FExpected; }
    QPlainTextEdit* Text() const { return FText; }
    QCheckBox* IncludeLog() const { return FIncludeLog; }
    QLabel* Copied() const { return FCopied; }

private:
    QPlainTextEdit* AddMemo(const std::string& ACaption, int AHeight, int& AY);

    IThemePtr FTheme;
    TThemeTokens FTokens;
    TBugReportInfo FInfo;
    QWidget* FDescribe;
    QWidget* FResult;
    QPlainTextEdit* FSteps;
    QPlainTextEdit* FHappened;
    QPlainTextEdit* FExpected;
    QPlainTextEdit* FText;
    QCheckBox* FIncludeLog;
    QLabel* FCopied;
};

} // namespace qm
