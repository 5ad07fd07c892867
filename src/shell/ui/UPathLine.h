#pragma once
// A line of a window that names a file or folder in a sentence: the path is shortened in its
// middle to the room the line leaves it, keeping its start and its last name whole where it can,
// and the tooltip holds the sentence with the whole path. The line reads the same wherever the
// path lies, however long it is; a sentence longer than its room wraps where the window allows.

#include <functional>
#include <string>

#include <QString>

class QFontMetrics;
class QLabel;

namespace qm {

// The sentence's text for a path: ASentence("") is the sentence without it.
using TPathSentence = std::function<std::string(const std::string& APath)>;

// APath shortened so that ASentence of it takes at most AWidth pixels in AMetrics: whole when it
// fits; else the middle of its folders gives way to "…" and its last name stays whole; a last
// name too long for that is cut in its own middle. Never narrower than "…/" and a few letters.
QString ElidedPathIn(const QFontMetrics& AMetrics, int AWidth, const std::string& APath, const TPathSentence& ASentence);

// ALabel (one line) says ASentence of APath, the path shortened to AWidth pixels (the label's own
// width when AWidth is negative); its tooltip says the sentence with the whole path.
void ShowPathLine(QLabel* ALabel, const std::string& APath, const TPathSentence& ASentence, int AWidth = -1);

// ALabel says ASentence of APath within AWidth pixels: on one line, as ShowPathLine says it, while
// that line holds the sentence whole; else the sentence wraps at its words, and the label asks
// for AWidth and the height of its lines, the path shortened to what one line holds. The tooltip
// says the sentence with the whole path.
void ShowPathText(QLabel* ALabel, const std::string& APath, const TPathSentence& ASentence, int AWidth);

} // namespace qm
