#include "tests/support/sanitizer_options.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
struct SanitizerVariable {
    const char* name;
    const char* fileStem;
    // Ahead of what the variable already says, so a setting of the
    // caller's wins. AddressSanitizer and UndefinedBehaviorSanitizer (built
    // without recovery) end the program at their first report already;
    // ThreadSanitizer would go on and only change the status at the end.
    const char* defaults;
};

constexpr SanitizerVariable kVariables[] = {
    {"ASAN_OPTIONS", "asan", ""},
    {"UBSAN_OPTIONS", "ubsan", "halt_on_error=1:print_stacktrace=1"},
    {"TSAN_OPTIONS", "tsan", "halt_on_error=1"},
};

// A report too long to read whole in a failure is cut here.
constexpr size_t kShownPerReport = 24000;

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
}  // namespace

std::vector<std::string> SanitizerVariableNames() {
    std::vector<std::string> names;
    for (const SanitizerVariable& variable : kVariables) names.emplace_back(variable.name);
    return names;
}

std::vector<std::pair<std::string, std::string>> SanitizerEnvironment(const std::string& directory) {
    std::vector<std::pair<std::string, std::string>> variables;
    for (const SanitizerVariable& variable : kVariables) {
        std::vector<std::string> options;
        if (*variable.defaults != '\0') options.emplace_back(variable.defaults);
        const char* kept = std::getenv(variable.name);
        if (kept != nullptr && *kept != '\0') options.emplace_back(kept);
        // The log path last, so that no setting of the caller's sends a
        // report elsewhere; the program's name goes into the file's.
        options.push_back("log_path=" + directory + "/" + variable.fileStem);
        options.emplace_back("log_exe_name=1");
        std::string value;
        for (const std::string& option : options) {
            if (!value.empty()) value += ':';
            value += option;
        }
        variables.emplace_back(variable.name, value);
    }
    return variables;
}

std::string MakeReportDirectory(const std::string& parent) {
    std::string pattern = parent + "/lens-reports-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    if (chmod(pattern.c_str(), 01777) != 0) return "";
    return pattern;
}

std::string ReadReports(const std::string& directory) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string all;
    for (const std::filesystem::path& file : files) {
        std::string text = ReadWhole(file);
        if (text.size() > kShownPerReport) text = text.substr(0, kShownPerReport) + "\n[... cut]\n";
        all += "--- " + file.filename().string() + ":\n" + text;
    }
    return all;
}
