/*
 * Builds a question dialog with one line edit per prompt and reads the answers back by object
 * name. CreateInputQuery names the edits Answer0, Answer1 …, and InputQuery finds them by those
 * names after exec returns, so the names are the only link between the two.
 */
#include "shell/ui/UInputQuery.h"

#include "model/UTextUtils.h"
#include "shell/ui/UDialogBuilder.h"

#include <QLineEdit>

namespace qm {

std::unique_ptr<QDialog> CreateInputQuery(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ACaption,
                                          const std::vector<std::string>& APrompts,
                                          const std::vector<std::string>& AValues)
{
    auto dialog = std::make_unique<QDialog>(AOwner);
    dialog->setObjectName("InputQuery");
    TDialogBuilder builder(dialog.get(), ATheme, ACaption, 360, 140);
    QLineEdit* first = nullptr;
    for (size_t i = 0; i < APrompts.size(); ++i) {
        // AValues may be shorter than APrompts, and the fields without a value start empty.
        QLineEdit* edit = builder.AddEdit(APrompts[i], i < AValues.size() ? AValues[i] : std::string());
        edit->setObjectName(QString("Answer%1").arg(i));
        if (!first) first = edit;
    }
    builder.Finish("OK");
    // With no prompts there is no field to take the focus.
    if (first) {
        first->setFocus();
        first->selectAll();
    }
    return dialog;
}

bool InputQuery(QWidget* AOwner, const IThemePtr& ATheme, const std::string& ACaption,
                const std::vector<std::string>& APrompts, std::vector<std::string>& AValues)
{
    const std::unique_ptr<QDialog> dialog = CreateInputQuery(AOwner, ATheme, ACaption, APrompts, AValues);
    // AValues stays as it was on cancel.
    if (dialog->exec() != QDialog::Accepted) return false;
    AValues.clear();
    for (size_t i = 0; i < APrompts.size(); ++i) {
        const auto* edit = dialog->findChild<QLineEdit*>(QString("Answer%1").arg(i));
        // A field that isn't found gives an empty answer, so AValues ends with exactly one entry
        // per prompt.
        AValues.push_back(TrimBlanks(edit ? edit->text().toStdString() : std::string()));
    }
    return true;
}

} // namespace qm
