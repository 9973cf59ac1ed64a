#include "app/log_series.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/subcommands.h"

namespace {
bool EndsInLog(const char* name) {
    size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".log") == 0;
}

// OUT's directory as a path to list, and the part of OUT before its name.
struct SeriesPlace {
    std::string directory;  // "." for a bare name
    std::string prefix;     // "" or "dir/"
    std::string stem;       // the name without ".log"
};

bool PlaceOf(const char* outPath, SeriesPlace* place) {
    if (!EndsInLog(outPath)) return false;
    std::string out = outPath;
    size_t slash = out.find_last_of('/');
    place->directory = slash == std::string::npos ? "." : out.substr(0, slash == 0 ? 1 : slash);
    place->prefix = slash == std::string::npos ? "" : out.substr(0, slash + 1);
    std::string base = out.substr(slash == std::string::npos ? 0 : slash + 1);
    place->stem = base.substr(0, base.size() - 4);
    return true;
}

// The names are read whole before any is removed: what a listing shows of
// a directory changing under it is not settled.
void ListDirectory(const SeriesPlace& place, std::vector<std::string>* names) {
    DIR* listing = opendir(place.directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) names->push_back(entry->d_name);
    closedir(listing);
}

unsigned LaterNumber(const char* entry, const std::string& stem) {
    return static_cast<unsigned>(std::strtoul(entry + stem.size() + 1, nullptr, 10));
}

// ".BASE.XXXXXX": six letters or digits, as the safe write makes them.
bool IsTemporaryOf(const char* entry, const std::string& base) {
    if (entry[0] != '.' || std::strncmp(entry + 1, base.c_str(), base.size()) != 0) return false;
    const char* suffix = entry + 1 + base.size();
    if (suffix[0] != '.' || std::strlen(suffix + 1) != 6) return false;
    for (const char* c = suffix + 1; *c != '\0'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// ".NAME.log.XXXXXX" or ".NAME-K.log.XXXXXX".
bool IsSeriesTemporary(const char* entry, const std::string& stem) {
    if (entry[0] != '.') return false;
    size_t length = std::strlen(entry);
    if (length < 8) return false;
    std::string base(entry + 1, length - 8);
    return (base == stem + ".log" || IsLaterLogName(base.c_str(), stem)) && IsTemporaryOf(entry, base);
}
}  // namespace

void SeriesFileName(const char* outPath, unsigned n, char* name, size_t size) {
    if (n == 1) {
        std::snprintf(name, size, "%s", outPath);
        return;
    }
    size_t stem = std::strlen(outPath) - 4;
    std::snprintf(name, size, "%.*s-%u.log", static_cast<int>(stem), outPath, n);
}

bool IsLaterLogName(const char* entry, const std::string& stem) {
    if (std::strncmp(entry, stem.c_str(), stem.size()) != 0 || entry[stem.size()] != '-') return false;
    const char* number = entry + stem.size() + 1;
    size_t digits = std::strspn(number, "0123456789");
    if (digits == 0 || digits > 9 || number[0] == '0' || (digits == 1 && number[0] == '1')) return false;
    return std::strcmp(number + digits, ".log") == 0;
}

bool NoInputIsWritten(const char* command, const char* outPath, const char* const* inputs, size_t count) {
    if (!OutputIsNoInput(command, outPath, inputs, count)) return false;
    SeriesPlace place;
    if (!PlaceOf(outPath, &place)) return true;
    DIR* listing = opendir(place.directory.c_str());
    if (listing == nullptr) return true;  // the write tells why
    bool none = true;
    while (const dirent* entry = readdir(listing)) {
        if (!IsLaterLogName(entry->d_name, place.stem)) continue;
        std::string later = place.prefix + entry->d_name;
        if (!(none = OutputIsNoInput(command, later.c_str(), inputs, count))) break;
    }
    closedir(listing);
    return none;
}

// Removes the files beside OUT whose names `doomed` picks; how many went.
template <typename Doomed>
unsigned RemoveBeside(const char* outPath, Doomed doomed) {
    SeriesPlace place;
    if (!PlaceOf(outPath, &place)) return 0;
    std::vector<std::string> names;
    ListDirectory(place, &names);
    unsigned removed = 0;
    for (const std::string& name : names)
        if (doomed(name.c_str(), place.stem) && unlink((place.prefix + name).c_str()) == 0) ++removed;
    return removed;
}

unsigned RemoveLaterFilesBeyond(const char* outPath, unsigned last) {
    return RemoveBeside(outPath, [last](const char* name, const std::string& stem) {
        return IsLaterLogName(name, stem) && LaterNumber(name, stem) > last;
    });
}

unsigned RemoveStaleTemporaries(const char* outPath) {
    return RemoveBeside(outPath, [](const char* name, const std::string& stem) { return IsSeriesTemporary(name, stem); });
}
