// Rules of the code base that a reading of the sources can check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
// GCC 12 warns of maybe-uninitialised members inside its own std::regex code once the sanitizers
// change inlining; the warning is about the library's code, not this file's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = QM_SOURCE_DIR;

std::string ReadFile(const fs::path& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<fs::path> SourceFiles()
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src")) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
    }
    return files;
}

bool MayUseQt(const fs::path& APath)
{
    const std::string rel = fs::relative(APath, kRoot / "src").generic_string();
    if (rel.starts_with("views/core/")) return false; // the views' window-free half
    return rel.starts_with("views/") || rel.starts_with("mainwindow/") || rel.starts_with("app/") ||
           rel.find("/ui/") != std::string::npos;
}

// Decodes the escapes of a C++ string literal body.
std::string Unescape(const std::string& ABody)
{
    std::string out;
    for (size_t i = 0; i < ABody.size(); ++i) {
        if (ABody[i] != '\\' || i + 1 >= ABody.size()) {
            out += ABody[i];
            continue;
        }
        const char c = ABody[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
            size_t j = i + 1;
            int value = 0;
            while (j < ABody.size() && j < i + 3 && std::isxdigit(static_cast<unsigned char>(ABody[j])))
                value = value * 16 + std::stoi(std::string(1, ABody[j++]), nullptr, 16);
            out += static_cast<char>(value);
            i = j - 1;
            break;
        }
        default: out += c;
        }
    }
    return out;
}

// Placeholders of a printf-style text, in order ("%d", "%.2f", "%s"); "%%" is no placeholder.
std::vector<std::string> Placeholders(const std::string& AText)
{
    static const std::regex placeholder(R"(%[-+ 0#]*[0-9]*(?:\.[0-9]+)?[a-zA-Z%])");
    std::vector<std::string> result;
    for (auto it = std::sregex_iterator(AText.begin(), AText.end(), placeholder); it != std::sregex_iterator(); ++it)
        if (it->str() != "%%") result.push_back(it->str());
    return result;
}

struct TTable {
    std::string Name;
    nlohmann::ordered_json Json;
};

std::vector<TTable> LoadTables()
{
    std::vector<TTable> tables;
    for (const char* name : {"LANG_EN", "LANG_DE", "LANG_ES", "LANG_FR"}) {
        std::string text = ReadFile(kRoot / "resources/lang" / (std::string(name) + ".json"));
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        tables.push_back({name, nlohmann::ordered_json::parse(text, nullptr, false)});
    }
    return tables;
}

// The names of the top-level members of a JSON object as they stand in the text, repeated
// names included (a parsed object keeps one of each and would hide a repetition).
class TMemberNames final : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::string> Names;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++FDepth, true; }
    bool end_object() override { return --FDepth, true; }
    bool start_array(std::size_t) override { return ++FDepth, true; }
    bool end_array() override { return --FDepth, true; }
    bool key(string_t& AKey) override
    {
        if (FDepth == 1) Names.push_back(AKey);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int FDepth = 0;
};

// Member names written more than once in AText.
std::vector<std::string> RepeatedMembers(const std::string& AText)
{
    TMemberNames reader;
    EXPECT_TRUE(nlohmann::json::sax_parse(AText, &reader));
    std::set<std::string> seen;
    std::vector<std::string> repeated;
    for (const auto& name : reader.Names)
        if (!seen.insert(name).second) repeated.push_back(name);
    return repeated;
}

} // namespace

TEST(ProjectRules, RepeatedMembersAreFound)
{
    EXPECT_EQ(RepeatedMembers(R"({"a": "x", "b": {"a": "y"}, "c": "z"})"), std::vector<std::string>{});
    EXPECT_EQ(RepeatedMembers(R"({"a": "x", "b": "y", "a": "z"})"), std::vector<std::string>{"a"});
}

TEST(ProjectRules, TranslationTablesWriteEachKeyOnce)
{
    for (const char* name : {"LANG_EN", "LANG_DE", "LANG_ES", "LANG_FR"}) {
        std::string text = ReadFile(kRoot / "resources/lang" / (std::string(name) + ".json"));
        if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        EXPECT_EQ(RepeatedMembers(text), std::vector<std::string>{}) << name << " repeats these keys";
    }
}

TEST(ProjectRules, QtStaysInTheUserInterfaceFolders)
{
    static const std::regex qtInclude(R"(#\s*include\s*[<"]Q[A-Za-z]+)");
    for (const auto& file : SourceFiles()) {
        if (MayUseQt(file)) continue;
        const std::string text = ReadFile(file);
        EXPECT_FALSE(std::regex_search(text, qtInclude)) << file << " includes a Qt header";
    }
}

namespace {

// The floors of src/, bottom first: a file includes only its own folder and folders before it
// (a ui/ subfolder and views/core count as their folder).
const std::vector<std::string> kFloors = {"model",      "algorithms", "tools",  "effects",   "shell",
                                          "tilegen",    "views",      "operations", "files", "export",
                                          "scripting",  "tilemaps",   "cli",    "mainwindow", "app"};

int FloorOf(const std::string& AFolder)
{
    const auto it = std::find(kFloors.begin(), kFloors.end(), AFolder);
    return it == kFloors.end() ? -1 : static_cast<int>(it - kFloors.begin());
}

// The floor of a path relative to src/ (its first component); -1 outside the floors.
int FloorOfPath(const std::string& ARelative)
{
    const size_t slash = ARelative.find('/');
    return slash == std::string::npos ? -1 : FloorOf(ARelative.substr(0, slash));
}

// The first group of every match of APattern in AText.
std::vector<std::string> FirstGroups(const std::string& AText, const std::regex& APattern)
{
    std::vector<std::string> result;
    for (auto it = std::sregex_iterator(AText.begin(), AText.end(), APattern); it != std::sregex_iterator(); ++it)
        result.push_back((*it)[1].str());
    return result;
}

// Every quoted include of the text that names a file of src/ by its path from src/.
std::vector<std::string> ProjectIncludes(const std::string& AText)
{
    static const std::regex include(R"re(^[ \t]*#[ \t]*include[ \t]*"([^"]+)")re", std::regex::multiline);
    return FirstGroups(AText, include);
}

// Every include of the text, quoted or angled, as written.
std::vector<std::string> AllIncludes(const std::string& AText)
{
    static const std::regex include(R"re(^[ \t]*#[ \t]*include[ \t]*[<"]([^">]+)[">])re", std::regex::multiline);
    return FirstGroups(AText, include);
}

// The file of src/ an include names, by its path from src/, found as the compiler finds it: a
// quoted name beside the including file first, then (quoted or angled) from src/, the one include
// folder of the sources. Empty when the include names no file of src/ (a system or library header).
std::string IncludedSourceFile(const fs::path& AIncluding, const std::string& AIncluded, bool AQuoted)
{
    const fs::path src = kRoot / "src";
    std::vector<fs::path> candidates;
    if (AQuoted) candidates.push_back(AIncluding.parent_path() / AIncluded);
    candidates.push_back(src / AIncluded);
    for (const fs::path& candidate : candidates) {
        const fs::path normal = candidate.lexically_normal();
        const std::string rel = normal.lexically_relative(src).generic_string();
        if (rel.empty() || rel.starts_with("..") || !fs::is_regular_file(normal)) continue;
        return rel;
    }
    return {};
}

// The includes of AIncluding (a file of src/, its text AText) that reach a floor above its own,
// in every form that compiles: "floor/…", "../floor/…", <floor/…>.
std::vector<std::string> UpwardIncludes(const fs::path& AIncluding, const std::string& AText)
{
    static const std::regex include(R"re(^[ \t]*#[ \t]*include[ \t]*([<"])([^">]+)[">])re", std::regex::multiline);
    const int own = FloorOfPath(AIncluding.lexically_relative(kRoot / "src").generic_string());
    std::vector<std::string> upward;
    for (auto it = std::sregex_iterator(AText.begin(), AText.end(), include); it != std::sregex_iterator(); ++it) {
        const std::string target = IncludedSourceFile(AIncluding, (*it)[2].str(), (*it)[1].str() == "\"");
        if (own >= 0 && FloorOfPath(target) > own) upward.push_back((*it)[2].str());
    }
    return upward;
}

} // namespace

TEST(ProjectRules, FloorsIncludeOnlyTheirOwnAndLowerFloors)
{
    // The check itself: an upward include is caught in every form, downward and sideways ones are not.
    EXPECT_GT(FloorOfPath("export/UExportRunner.h"), FloorOfPath("files/UBatchRunner.cpp"));
    EXPECT_LT(FloorOfPath("model/UUtf8.h"), FloorOfPath("shell/ui/UDialogBuilder.h"));
    EXPECT_EQ(FloorOfPath("views/core/UDocumentSession.h"), FloorOf("views"));
    const fs::path lower = kRoot / "src/files/UBatchRunner.cpp";
    EXPECT_EQ(UpwardIncludes(lower, "#include \"export/UExportRunner.h\"\n"
                                    "  #  include \"../export/UExportRunner.h\"\n"
                                    "#include <export/UExportRunner.h>\n"
                                    "#include \"../files/../export/UExportRunner.h\"\n"
                                    "// #include \"export/UExportRunner.h\"\n"
                                    "#include \"model/UUtf8.h\"\n#include \"../model/UUtf8.h\"\n"
                                    "#include \"UBatchRunner.h\"\n#include <vector>\n"),
              (std::vector<std::string>{"export/UExportRunner.h", "../export/UExportRunner.h",
                                        "export/UExportRunner.h", "../files/../export/UExportRunner.h"}));

    for (const auto& file : SourceFiles())
        for (const std::string& included : UpwardIncludes(file, ReadFile(file)))
            ADD_FAILURE() << fs::relative(file, kRoot / "src").generic_string() << " includes " << included
                          << ", a floor above its own";
}

namespace {

// A component of src/: a header and the source of the same name, named by their path from src/
// without the extension.
std::string ComponentOf(const std::string& ARelative)
{
    const size_t dot = ARelative.rfind('.');
    return dot == std::string::npos ? ARelative : ARelative.substr(0, dot);
}

using TIncludeGraph = std::map<std::string, std::set<std::string>>;

// Which components each component includes (its own header left out), by the quoted includes
// of src/ that name a file of src/.
TIncludeGraph ComponentIncludes()
{
    TIncludeGraph graph;
    for (const auto& file : SourceFiles()) {
        const std::string rel = fs::relative(file, kRoot / "src").generic_string();
        const std::string component = ComponentOf(rel);
        auto& targets = graph[component];
        for (const std::string& included : ProjectIncludes(ReadFile(file))) {
            if (!fs::exists(kRoot / "src" / included)) continue;
            const std::string target = ComponentOf(included);
            if (target != component) targets.insert(target);
        }
    }
    return graph;
}

// One cycle of the graph as the components along it, the first repeated at the end; empty when
// there is none.
std::vector<std::string> FindCycle(const TIncludeGraph& AGraph)
{
    enum class TMark { Open, Done };
    std::map<std::string, TMark> marks;
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    std::function<bool(const std::string&)> visit = [&](const std::string& ANode) {
        marks[ANode] = TMark::Open;
        path.push_back(ANode);
        const auto it = AGraph.find(ANode);
        if (it != AGraph.end()) {
            for (const std::string& next : it->second) {
                const auto mark = marks.find(next);
                if (mark == marks.end()) {
                    if (visit(next)) return true;
                } else if (mark->second == TMark::Open) {
                    cycle.assign(std::find(path.begin(), path.end(), next), path.end());
                    cycle.push_back(next);
                    return true;
                }
            }
        }
        path.pop_back();
        marks[ANode] = TMark::Done;
        return false;
    };
    for (const auto& [node, targets] : AGraph)
        if (!marks.contains(node) && visit(node)) break;
    return cycle;
}

std::string Joined(const std::vector<std::string>& AItems, const std::string& ASeparator)
{
    std::string text;
    for (const std::string& item : AItems) text += (text.empty() ? "" : ASeparator) + item;
    return text;
}

} // namespace

TEST(ProjectRules, ComponentsIncludeEachOtherWithoutCycles)
{
    // The check itself: a cycle is found and named along its path, a chain is not.
    EXPECT_EQ(ComponentOf("scripting/ULuaRuntime.cpp"), "scripting/ULuaRuntime");
    EXPECT_EQ(FindCycle({{"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}}), (std::vector<std::string>{"a", "b", "c", "a"}));
    EXPECT_EQ(FindCycle({{"a", {"b", "c"}}, {"b", {"c"}}, {"c", {}}}), std::vector<std::string>{});

    const TIncludeGraph graph = ComponentIncludes();
    ASSERT_FALSE(graph.empty());
    const std::vector<std::string> cycle = FindCycle(graph);
    EXPECT_TRUE(cycle.empty()) << "components of src/ include each other in a cycle: " << Joined(cycle, " -> ");
}

TEST(ProjectRules, WindowPartsLeaveTheMainWindowAlone)
{
    EXPECT_EQ(AllIncludes("#include \"../UFormMain.h\"\n# include <mainwindow/UFormMain.h>\n// #include \"x.h\"\n"),
              (std::vector<std::string>{"../UFormMain.h", "mainwindow/UFormMain.h"}));
    for (const auto& file : SourceFiles()) {
        const std::string rel = fs::relative(file, kRoot / "src").generic_string();
        if (!rel.starts_with("mainwindow/parts/")) continue;
        for (const std::string& included : AllIncludes(ReadFile(file)))
            EXPECT_NE(fs::path(included).filename().string(), "UFormMain.h") << rel << " includes " << included;
    }
}

TEST(ProjectRules, TranslationTablesShareTheirKeysInOneOrder)
{
    const auto tables = LoadTables();
    for (const auto& table : tables) {
        ASSERT_TRUE(table.Json.is_object()) << table.Name << " is not a JSON object";
        for (const auto& [key, value] : table.Json.items())
            EXPECT_TRUE(value.is_string() && !value.get<std::string>().empty()) << table.Name << ": " << key;
    }
    std::vector<std::string> reference;
    for (const auto& [key, value] : tables[0].Json.items()) reference.push_back(key);
    for (const auto& table : tables) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : table.Json.items()) keys.push_back(key);
        EXPECT_EQ(keys, reference) << table.Name << " differs from " << tables[0].Name;
    }
}

TEST(ProjectRules, TranslationsKeepThePlaceholdersOfTheirSource)
{
    for (const auto& table : LoadTables()) {
        ASSERT_TRUE(table.Json.is_object());
        for (const auto& [key, value] : table.Json.items()) {
            const size_t sep = key.find('\x04');
            const std::string source = sep == std::string::npos ? key : key.substr(sep + 1);
            EXPECT_EQ(Placeholders(value.get<std::string>()), Placeholders(source)) << table.Name << ": " << key;
        }
    }
}

TEST(ProjectRules, EveryTranslatedLiteralIsInEveryTable)
{
    static const std::regex plain(R"re(\b(?:Translate|TranslateFmt|TrNoop)\s*\(\s*"((?:[^"\\]|\\.)*)")re");
    static const std::regex withContext(
        R"re(\bTranslateWithContext\s*\(\s*"((?:[^"\\]|\\.)*)"\s*,\s*"((?:[^"\\]|\\.)*)")re");
    // Both forms of a count's text, which must name the same values; the singular is looked up in
    // its context.
    static const std::regex plural(R"re(\bTranslatePlural\s*\(\s*"((?:[^"\\]|\\.)*)"\s*,\s*"((?:[^"\\]|\\.)*)")re");
    std::set<std::string> keys;
    for (const auto& file : SourceFiles()) {
        const std::string text = ReadFile(file);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), plain); it != std::sregex_iterator(); ++it)
            keys.insert(Unescape((*it)[1].str()));
        for (auto it = std::sregex_iterator(text.begin(), text.end(), plural); it != std::sregex_iterator(); ++it) {
            const std::string one = Unescape((*it)[1].str()), many = Unescape((*it)[2].str());
            EXPECT_EQ(Placeholders(one), Placeholders(many)) << file << ": " << one;
            keys.insert(std::string("singolare") + '\x04' + one);
            keys.insert(many);
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), withContext); it != std::sregex_iterator(); ++it)
            keys.insert(Unescape((*it)[1].str()) + '\x04' + Unescape((*it)[2].str()));
    }
    ASSERT_FALSE(keys.empty());
    for (const auto& table : LoadTables()) {
        ASSERT_TRUE(table.Json.is_object());
        for (const auto& key : keys)
            EXPECT_TRUE(table.Json.contains(key)) << table.Name << " lacks \"" << key << "\"";
    }
}

namespace {

struct TCommandResult {
    int Status = -1;
    std::string Output;  // standard output and error
};

// Runs AShell with /bin/sh, its standard error joined to its output.
TCommandResult RunShell(const std::string& AShell)
{
    TCommandResult result;
    FILE* pipe = ::popen((AShell + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.Output.append(buffer, read);
    const int status = ::pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// "make -n" of AGoal in the source tree, after AEnvironment ("NAME=value …"), outside any make
// that runs this test.
TCommandResult DryMake(const std::string& AGoal, const std::string& AEnvironment = {})
{
    return RunShell("env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u FUZZ_SECONDS -u FUZZ_SMOKE_SECONDS " + AEnvironment +
                    " make --no-print-directory -n -C '" + kRoot.string() + "' " + AGoal);
}

// The packages scripts/setup installs, as its list names them.
std::set<std::string> SetupPackages()
{
    const std::string text = ReadFile(kRoot / "scripts/setup");
    const size_t begin = text.find("packages=(");
    const size_t end = text.find(')', begin);
    std::set<std::string> names;
    std::istringstream words(text.substr(begin + 10, end - begin - 10));
    for (std::string word; words >> word;) names.insert(word);
    return names;
}

} // namespace

// libFuzzer takes an empty or zero time as no limit at all, and reads the time as an int, so that a
// time past INT_MAX is none either: the bounded runs refuse such a value before anything is built.
TEST(ProjectRules, FuzzRunsAreBoundedByAWholeNumberOfSeconds)
{
    for (const char* value :
         {"''", "0", "000", "abc", "1.5", "-5", "'1 2'", "10s", "2147483648", "02147483648", "2999999999", "4294967296",
          "9999999999", "12345678901", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        const TCommandResult run = DryMake(std::string("fuzz FUZZ_SECONDS=") + value);
        EXPECT_NE(run.Status, 0) << run.Output;
        EXPECT_NE(run.Output.find("FUZZ_SECONDS is"), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("fuzz_targets"), std::string::npos) << "nothing is built";
    }
    for (const char* environment : {"FUZZ_SMOKE_SECONDS=", "FUZZ_SMOKE_SECONDS=0", "FUZZ_SMOKE_SECONDS=x",
                                    "FUZZ_SMOKE_SECONDS=2147483648", "FUZZ_SMOKE_SECONDS=10000000000"}) {
        SCOPED_TRACE(environment);
        const TCommandResult run = DryMake("fuzz-smoke", environment);
        EXPECT_NE(run.Status, 0) << run.Output;
        EXPECT_NE(run.Output.find("FUZZ_SMOKE_SECONDS is"), std::string::npos) << run.Output;
    }
    for (const auto& [goal, environment, limit] : {std::tuple{"fuzz", "", "-max_total_time=60"},
                                                   std::tuple{"fuzz FUZZ_SECONDS=7", "", "-max_total_time=7"},
                                                   std::tuple{"fuzz FUZZ_SECONDS=2147483647", "", "-max_total_time=2147483647"},
                                                   std::tuple{"fuzz FUZZ_SECONDS=0999999999", "", "-max_total_time=0999999999"},
                                                   std::tuple{"fuzz-smoke", "", "-max_total_time=5"},
                                                   std::tuple{"fuzz-smoke", "FUZZ_SMOKE_SECONDS=3", "-max_total_time=3"},
                                                   std::tuple{"fuzz-smoke", "FUZZ_SMOKE_SECONDS=2147483647",
                                                              "-max_total_time=2147483647"}}) {
        SCOPED_TRACE(goal);
        const TCommandResult run = DryMake(goal, environment);
        EXPECT_EQ(run.Status, 0) << run.Output;
        EXPECT_NE(run.Output.find(limit), std::string::npos) << run.Output;
    }
}

// What the build and the tests link comes from a package that scripts/setup names, not from one
// that happens to come along as a recommendation: clang's libFuzzer and sanitizer runtimes, and
// the private Qt header the window tests deliver input through.
TEST(ProjectRules, SetupNamesThePackagesOfTheRuntimesAndHeadersThatTheBuildLinks)
{
    const std::set<std::string> packages = SetupPackages();
    ASSERT_TRUE(packages.count("clang")) << "the list is read";
    const struct {
        const char* What;
        std::string File;
    } needed[] = {
        {"libFuzzer", RunShell("clang --print-file-name=libclang_rt.fuzzer-x86_64.a").Output},
        {"the address sanitizer's runtime", RunShell("clang --print-file-name=libclang_rt.asan-x86_64.a").Output},
        {"the window system's input interface",
         RunShell("find /usr/include -path '*/QtGui/*/qpa/qwindowsysteminterface.h' | head -n 1").Output},
    };
    for (const auto& item : needed) {
        SCOPED_TRACE(item.What);
        std::string file = item.File;
        while (!file.empty() && (file.back() == '\n' || file.back() == ' ')) file.pop_back();
        ASSERT_TRUE(fs::path(file).is_absolute() && fs::exists(file)) << "not found: " << file;
        // dpkg names the package as "name:architecture: path".
        const TCommandResult owner = RunShell("dpkg -S '" + fs::canonical(file).string() + "'");
        ASSERT_EQ(owner.Status, 0) << owner.Output;
        const std::string package = owner.Output.substr(0, owner.Output.find_first_of(":,"));
        EXPECT_TRUE(packages.count(package)) << package << " holds " << file << " and scripts/setup does not name it";
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
