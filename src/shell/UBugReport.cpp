/*
 * Builds the plain-text error report and its mailto link. ComposeBugReport runs each of the user's
 * three answers through Normalize and Section, then lists the non-empty facts of TBugReportInfo
 * and, when there is one, the crash log. BugReportSubject gives the subject line. BuildMailtoLink
 * percent-encodes subject and body with PercentEncode and drops the body when the whole link would
 * be too long. Labels are Italian source texts that pass through Translate only at the moment they
 * are written.
 */
#include "shell/UBugReport.h"

#include "model/ULocalization.h"

#include <fmt/format.h>

namespace qm {

namespace {

// CR LF and lone CR become LF; spaces and control characters are trimmed at both ends.
std::string Normalize(const std::string& AText)
{
    // Line ends are unified before trimming, so "a\r\nb\r" first becomes "a\nb\n" and then loses
    // the trailing LF.
    std::string text;
    for (size_t i = 0; i < AText.size(); ++i) {
        if (AText[i] == '\r') {
            text += '\n';
            // The LF of a CR LF pair is skipped so the pair yields one LF, not two.
            if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
        } else {
            text += AText[i];
        }
    }
    // Comparing as unsigned keeps UTF-8 bytes (0x80 and up) from counting as blank, so only ASCII
    // spaces, control characters and DEL are trimmed.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool OnlyTemplate(const std::string& ASteps)
{
    // An answer made only of digits, blanks, ')', '-' and '.' counts as unanswered, as does an
    // empty one: the numbered skeleton "1. \n2. \n3. " is reported as not given.
    return ASteps.find_first_not_of("\t\n\r )-.0123456789") == std::string::npos;
}

void Section(std::string& AOut, const char* AHeading, const std::string& AAnswer)
{
    const std::string text = Normalize(AAnswer);
    AOut += Translate(AHeading) + "\n";
    // A blank answer is written as the translated "(non indicato)", so every heading keeps a line
    // under it.
    AOut += (text.empty() ? Translate("(non indicato)") : text) + "\n\n";
}

} // namespace

std::string ComposeBugReport(const std::string& ASteps, const std::string& AHappened, const std::string& AExpected,
                             const TBugReportInfo& AInfo)
{
    std::string out = Translate("Segnalazione di un errore di Quillmere") + "\n\n";
    Section(out, TrNoop("Passi per riprodurre l'errore:"), OnlyTemplate(ASteps) ? std::string() : ASteps);
    Section(out, TrNoop("Che cosa è successo:"), AHappened);
    Section(out, TrNoop("Che cosa ti aspettavi:"), AExpected);
    out += Translate("Informazioni:") + "\n";
    const std::pair<const char*, const std::string*> facts[] = {
        {TrNoop("Versione"), &AInfo.Version},     {TrNoop("Sistema"), &AInfo.System},
        {TrNoop("Lingua"), &AInfo.Language},      {TrNoop("Documento"), &AInfo.Document},
        {TrNoop("Ultimo comando"), &AInfo.LastAction},
    };
    // A fact with an empty value is left out entirely, its label included.
    for (const auto& [label, value] : facts)
        if (!value->empty()) out += Translate(label) + ": " + *value + "\n";
    if (!AInfo.CrashLog.empty()) {
        out += "\n" + Translate("Ultimo registro degli errori") + " (" + AInfo.CrashLogName + "):\n";
        // The log is normalized too, so its CR LF line ends become LF like the rest of the report.
        out += Normalize(AInfo.CrashLog) + "\n";
    }
    return out;
}

std::string BugReportSubject(const std::string& AVersion)
{
    return "Quillmere " + AVersion + " - " + Translate("segnalazione di errore");
}

std::string PercentEncode(const std::string& AText)
{
    std::string out;
    for (char c : AText) {
        if (c == '\n') {
            // LF is sent as CR LF, the line end of mail bodies; a bare CR in the input is not
            // treated as a line end and becomes %0D.
            out += "%0D%0A";
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        // Unreserved characters pass unchanged; every other byte, including each byte of a
        // multi-byte UTF-8 character, becomes %XX in upper-case hex: a space gives %20 and "&"
        // gives %26.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~')
            out += c;
        else
            out += fmt::format("%{:02X}", b);
    }
    return out;
}

std::string BuildMailtoLink(const std::string& AAddress, const std::string& ASubject, const std::string& ABody,
                            size_t ALimit)
{
    const std::string link = "mailto:" + AAddress + "?subject=" + PercentEncode(ASubject);
    const std::string full = link + "&body=" + PercentEncode(ABody);
    // Only the full link is measured. When it exceeds ALimit, the body is dropped whole, never
    // cut, and the subject-only link is returned even if it is also longer than ALimit.
    return full.size() <= ALimit ? full : link;
}

} // namespace qm
