#pragma once
// The text of an error report, its e-mail subject and link.

#include <string>

namespace qm {

struct TBugReportInfo {
    std::string Version;
    std::string System;
    std::string Language;
    std::string Document;
    std::string LastAction;
    std::string CrashLogName;
    std::string CrashLog;
};

// The report with LF line ends; labels translated.
std::string ComposeBugReport(const std::string& ASteps, const std::string& AHappened, const std::string& AExpected,
                             const TBugReportInfo& AInfo);
std::string BugReportSubject(const std::string& AVersion);
// "mailto:" with the subject and, when the whole link fits ALimit characters, the body.
std::string BuildMailtoLink(const std::string& AAddress, const std::string& ASubject, const std::string& ABody,
                            size_t ALimit);
// LF becomes CR LF, then every byte of the UTF-8 text but A-Z a-z 0-9 - . _ ~ becomes %XX.
std::string PercentEncode(const std::string& AText);

} // namespace qm
