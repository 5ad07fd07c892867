#pragma once
// The shared look of dialogs built in code, and the builder that lays out option dialogs row by
// row: captions on the left, input controls on the right, the two buttons at the bottom right.

#include "shell/UTheme.h"

#include <QRect>

#include <map>
#include <string>
#include <utility>
#include <vector>

class QButtonGroup;
class QFont;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QWidget;

namespace qm {

// The theme's current tokens, or the default ones without a theme.
TThemeTokens DialogTokens(const ITheme* ATheme);

// Title, a fixed border with only the close button, the given client width (more where the title
// bar needs it for the whole title) and a solid BgPanel fill. The dialog is centred on its parent
// when shown.
void ApplyDialogLook(QDialog* AForm, const TThemeTokens& ATokens, const std::string& ATitle, int AClientWidth);
// The dialog's client area becomes exactly AWidth x AHeight and cannot be resized.
void SetDialogClientSize(QDialog* AForm, int AWidth, int AHeight);
// A font of the theme's families at a token size (pixel size one above it, as the application font).
QFont ThemeFont(const std::string& AFamily, double ASize, int AWeight);
// The widget's own text colour, replacing the style's.
void SetTextColor(QWidget* AWidget, TAlphaColor AColor);
// AControl takes input exactly when AEnabled, and is drawn so. Disabled, its tooltip says what
// enables it (AEnabledBy, a text shown to the user; empty when no choice of the dialog does), after
// the control's own hint when it has one; enabled again, it has its own hint back.
void SetEnabledBy(QWidget* AControl, bool AEnabled, const std::string& AEnabledBy);
// The "what enables it" text for a choice of a dialog: "Si attiva con <caption>: <item>", with the
// caption and item as the dialog shows them.
std::string EnabledWith(const std::string& ACaption, const std::string& AItem);
// The same for a choice of several items: "Si attiva con <caption>: <a>, <b> o <c>"; empty
// without items.
std::string EnabledWithAny(const std::string& ACaption, const std::vector<std::string>& AItems);
// A push button on the form at the bounds, widened to the left where its text needs more room:
// Accept closes the dialog accepted (and the button is the default button, pressed by Enter),
// otherwise rejected (Esc does the same).
QPushButton* AddDialogButton(QDialog* AForm, const std::string& AText, const QRect& ABounds, bool AAccept);
// AButton at least as wide as its text needs (its size hint, in its style): it grows to the left,
// keeping its right end, and the buttons on its row left of it move left by as much.
void WidenToText(QPushButton* AButton);
// AButton on ASpin's row, 8 pixels right of it, as wide as its text needs and at least AWidth;
// where it would end past ARight, the spin box gives up the difference.
void PlaceBesideSpin(QSpinBox* ASpin, QPushButton* AButton, int AWidth, int ARight);
// Cancel at (CW - 216, CH - 44) and OK at (CW - 112, CH - 44), each 96 x 28 or as wide as its text needs; texts as given.
void AddOkCancelButtons(QDialog* AForm, const std::string& AOkText, const std::string& ACancelText);
// For a question whose yes replaces, deletes or takes over files: the button that closes the
// form rejected (AddDialogButton's other one) becomes the default with the focus, so that Enter
// keeps the files as Escape does; the yes takes a click, or Space once chosen with Tab.
void KeepByDefault(QDialog* AForm);

// The tallest client area a dialog opened over AOwner (or, without one, on the primary screen)
// may have: the screen's available height less room for the window's title bar and border.
int DialogClientHeightLimit(const QWidget* AOwner);
// A dialog with a column of rows on its left and its buttons on the bottom row, when its client
// area is taller than AMaxHeight: the rows of the column (the direct children left of
// AColumnWidth that end above the buttons, but those in AKeep) move into a scroll area named
// AName, as wide as the column; the client area becomes AMaxHeight high and the buttons move to
// its new bottom. Rows reaching past ARowRight are narrowed to end there, leaving room for the
// scroll bar; a column as wide as the dialog first grows the dialog by what a caption narrowed so
// would lack. Null, and nothing changed, when the dialog is not that tall.
QScrollArea* ScrollDialogColumn(QDialog* AForm, int AColumnWidth, int ARowRight, int AMaxHeight, const char* AName,
                                const std::vector<QWidget*>& AKeep = {});

class TDialogBuilder {
public:
    // Keeps the theme reference until the builder is destroyed; the row cursor starts at 16.
    TDialogBuilder(QDialog* AForm, IThemePtr ATheme, const std::string& ATitle, double AClientWidth,
                   double ALabelWidth);

    // At (16, Y, LW, 24); the cursor does not move. Muted labels are drawn in TextMuted.
    QLabel* AddLabel(const std::string& AText, bool AMuted);
    // A muted note across the client area at (16, Y), wrapped in as many lines as the text
    // needs; the cursor moves down by what it takes beyond one 24-pixel row.
    QLabel* AddNote(const std::string& AText);
    QSpinBox* AddSpin(const std::string& ACaption, int AMin, int AMax, int AValue);
    QComboBox* AddCombo(const std::string& ACaption, const std::vector<std::string>& AItems, int AItemIndex);
    QCheckBox* AddCheck(const std::string& ACaption, bool AChecked);
    QLineEdit* AddEdit(const std::string& ACaption, const std::string& AText);
    // An edit row 40 pixels narrower, with a 32 x 24 push button 8 pixels right of the edit at
    // its top; the button stays beside the edit when the caption column widens.
    QLineEdit* AddEditWithButton(const std::string& ACaption, const std::string& AText,
                                 const std::string& AButtonCaption, QPushButton*& AButton);
    // Radio buttons of one group name exclude each other; different groups are independent.
    QRadioButton* AddRadio(const std::string& ACaption, const std::string& AGroupName, bool AChecked);
    void Gap(double AHeight);
    // Client height Y + 52, Cancel ("Annulla") and OK (AOkCaption, translated) at the bottom right.
    // A caption of a spin, combo or edit row that the caption column cannot hold (a translation,
    // a larger font) widens the column, and the value column moves right by as much, as far as
    // the value controls keep 110 pixels; captions that fit leave the layout as it was.
    void Finish(const std::string& AOkCaption);

    double Y() const { return FY; }

private:
    int ValueLeft() const;
    int ValueWidth() const;
    void FitCaptionColumn();
    void FitCheckBoxes();

    QDialog* FForm;
    IThemePtr FTheme;
    TThemeTokens FTokens;
    double FY = 16;
    double FLabelWidth;
    std::map<std::string, QButtonGroup*> FGroups;
    std::vector<QLabel*> FCaptions;       // the captions of value rows
    std::vector<QWidget*> FValueControls;  // the controls that start at the value column
    std::vector<std::pair<QWidget*, QWidget*>> FBeside;  // a button and the edit it stands beside
};

} // namespace qm
