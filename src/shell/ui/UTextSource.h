#pragma once
// The Italian source of each text a widget shows, kept beside the widget, so that a change of
// language translates the source again instead of reading it back from the shown text: two
// sources may share a translation (French "Image" is both "Immagine" and "Frame"), and a text
// read back from it comes back as the wrong one.

#include <string>

class QObject;
class QString;
class QWidget;

namespace qm {

enum class TTextRole { Text, Hint, Prompt, Title, Item };

// Keeps ASource as the source of what AObject shows in ARole (for Item: its item AIndex).
void KeepTextSource(QObject* AObject, TTextRole ARole, const std::string& ASource, int AIndex = 0);
// The source of AShown, which AObject shows in ARole: the kept source while AShown is still its
// translation in the current language; otherwise the one source the tables give for AShown (an
// Italian text is its own source), or the first of its sources when the tables give more.
std::string TextSourceOf(const QObject* AObject, TTextRole ARole, const QString& AShown, int AIndex = 0);
// Whether TextSourceOf knows the source of AShown for sure: it is kept, or AShown has one source.
bool TextSourceKnown(const QObject* AObject, TTextRole ARole, const QString& AShown, int AIndex = 0);
// Shows the translation of ASource as the text of a label, button or group box and keeps ASource.
void ShowTranslated(QWidget* AWidget, const std::string& ASource);
// Shows the translation of ASource as AWidget's tooltip and keeps ASource.
void ShowTranslatedHint(QWidget* AWidget, const std::string& ASource);

} // namespace qm
