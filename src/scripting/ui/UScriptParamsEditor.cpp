/*
 * Turns a script's declared parameters into dialog controls and reads them back as JSON. The
 * constructor asks ScriptParamRows for one row per parameter, adds the matching control through
 * the builder and keeps it in FControls in parameter order. ValuesJson reads each control by its
 * widget type and hands the readings, the rows and the stored JSON to ScriptParamsJson.
 * EditScriptParams builds the dialog, runs it modally and copies the values out only when it is
 * accepted.
 */
#include "scripting/ui/UScriptParamsEditor.h"

#include "model/UCoreTypes.h"
#include "model/ULocalization.h"
#include "scripting/UScriptLibrary.h"
#include "shell/ui/UDialogBuilder.h"
#include "shell/ui/UFileDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <filesystem>

namespace qm {

TScriptParamsEditor::TScriptParamsEditor(QDialog* AForm, TDialogBuilder& ABuilder, const TScriptInfo& AInfo,
                                         const TSpriteDocument* ADocument, const std::string& AValuesJson)
    : FInfo(AInfo), FRows(ScriptParamRows(AInfo, ADocument, AValuesJson)), FStoredJson(AValuesJson), FForm(AForm)
{
    // FRows[i] and AInfo.Params[i] are read together, so this relies on ScriptParamRows giving one
    // row per parameter, in order.
    for (size_t i = 0; i < FRows.size(); ++i) {
        const TScriptParamRow& row = FRows[i];
        const std::string& caption = AInfo.Params[i].Caption;
        switch (row.Control) {
        case TScriptParamControl::Spin: FControls.push_back(ABuilder.AddSpin(caption, row.Min, row.Max, row.Value)); break;
        case TScriptParamControl::Edit: FControls.push_back(ABuilder.AddEdit(caption, row.Text)); break;
        case TScriptParamControl::Check: FControls.push_back(ABuilder.AddCheck(caption, row.Checked)); break;
        case TScriptParamControl::Combo: FControls.push_back(ABuilder.AddCombo(caption, row.Items, row.ItemIndex)); break;
        case TScriptParamControl::BrowseFile:
        case TScriptParamControl::BrowseFolder: {
            QPushButton* button = nullptr;
            // A browse row is a line edit with a "…" button beside it.
            QLineEdit* edit = ABuilder.AddEditWithButton(caption, row.Text, "…", button);
            const bool folder = row.Control == TScriptParamControl::BrowseFolder;
            // The slot captures the form, the edit and the flag by value, not this, so it does not
            // depend on the editor object.
            QObject::connect(button, &QPushButton::clicked, FForm, [form = FForm, edit, folder] {
                const std::string text = edit->text().toStdString();
                std::string chosen;
                if (folder) chosen = ChooseFolder(form, Translate("Scegli la cartella"), text);
                else
                    chosen = ChooseOpenFile(form, "", text.empty() ? std::string() : std::filesystem::path(text).parent_path().string());
                // A cancelled chooser returns an empty path, and the field keeps its text.
                if (!chosen.empty()) edit->setText(QString::fromStdString(chosen));
            });
            // For browse rows the stored control is the line edit, so ValuesJson reads them as
            // text.
            FControls.push_back(edit);
            break;
        }
        }
    }
}

std::string TScriptParamsEditor::ValuesJson() const
{
    std::vector<TScriptParamReading> readings(FControls.size());
    for (size_t i = 0; i < FControls.size(); ++i) {
        QWidget* control = FControls[i];
        TScriptParamReading& reading = readings[i];
        // The control's type picks which fields of the reading are set; the others keep their
        // defaults. A combo fills both its index and its text.
        if (auto* spin = qobject_cast<QSpinBox*>(control)) reading.Value = spin->value();
        else if (auto* check = qobject_cast<QCheckBox*>(control)) reading.Checked = check->isChecked();
        else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            reading.ItemIndex = combo->currentIndex();
            reading.Text = combo->currentText().toStdString();
        } else if (auto* edit = qobject_cast<QLineEdit*>(control))
            reading.Text = edit->text().toStdString();
    }
    // The stored JSON is passed along so that ScriptParamsJson can merge it with the new values.
    return ScriptParamsJson(FInfo, FRows, readings, FStoredJson);
}

std::unique_ptr<QDialog> BuildScriptParamsDialog(QWidget* AOwner, const IThemePtr& ATheme, const TScriptInfo& AInfo,
                                                 const TSpriteDocument* ADocument, const std::string& AValuesJson,
                                                 std::unique_ptr<TScriptParamsEditor>& AEditor)
{
    auto dialog = std::make_unique<QDialog>(AOwner);
    QDialog& form = *dialog;
    TDialogBuilder builder(&form, ATheme, TranslateFmt("Parametri di %s", AInfo.Name), 520, 200);
    const TThemeTokens tokens = DialogTokens(ATheme.get());
    auto mutedNote = [&](const std::string& AText, int AHeight) {
        auto* label = new QLabel(QString::fromStdString(AText), &form);
        // A note is placed at the builder's current Y and does not move it, so every call is
        // followed by a Gap of its height plus 8 px (40 → 48, 24 → 32).
        label->setGeometry(16, RoundHalfEven(builder.Y()), form.width() - 32, AHeight);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        SetTextColor(label, tokens.Colors.TextMuted);
    };
    if (!AInfo.Description.empty()) {
        mutedNote(AInfo.Description, 40);
        builder.Gap(48);
    }
    // The editor is made after the description so its rows come below it; its controls are
    // parented to the form, and AEditor takes ownership of the editor.
    AEditor = std::make_unique<TScriptParamsEditor>(&form, builder, AInfo, ADocument, AValuesJson);
    if (AInfo.Params.empty()) {
        mutedNote(Translate("Lo script non ha parametri"), 24);
        builder.Gap(32);
    }
    builder.Finish("OK");
    return dialog;
}

bool EditScriptParams(QWidget* AOwner, const IThemePtr& ATheme, const TScriptInfo& AInfo,
                      const TSpriteDocument* ADocument, std::string& AValuesJson)
{
    std::unique_ptr<TScriptParamsEditor> editor;
    const std::unique_ptr<QDialog> form = BuildScriptParamsDialog(AOwner, ATheme, AInfo, ADocument, AValuesJson, editor);
    // A cancelled dialog returns before anything is read, leaving AValuesJson as it was.
    if (form->exec() != QDialog::Accepted) return false;
    // Read while the form still exists, since the editor's controls are children of the form.
    AValuesJson = editor->ValuesJson();
    return true;
}

} // namespace qm
