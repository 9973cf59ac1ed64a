#include "help/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/os.h"

FILE* HelpFile = nullptr;

// Only a regular file is a help file. Opening without blocking keeps a FIFO
// from waiting for a writer that never comes; a device or a directory would
// hang or fail on the first read.
bool OpenHelpFile(const char* path) {
    CloseHelpFile();
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status{};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    HelpFile = fdopen(fd, "r");
    if (HelpFile == nullptr) close(fd);
    return HelpFile != nullptr;
}

// The build leaves a copy beside the executable; an installed program
// finds its own in the data directory beside its bin directory.
bool OpenDefaultHelpFile() {
    if (OpenHelpFile(kHelpFileName)) return true;
    char directory[4096];
    if (!OsExecutableDirectory(directory, sizeof directory)) return false;
    std::string besideExecutable = std::string(directory) + kHelpFileName;
    if (OpenHelpFile(besideExecutable.c_str())) return true;
    std::string installed = std::string(directory) + kInstalledHelpDirectory + kHelpFileName;
    return OpenHelpFile(installed.c_str());
}

void CloseHelpFile() {
    if (HelpFile != nullptr) std::fclose(HelpFile);
    HelpFile = nullptr;
}

// Only a real line end is dropped: a piece of a long line keeps its last
// character, and a file written with CR LF reads like one written with LF.
bool ReadHelpLine(char* line) {
    if (HelpFile == nullptr || std::fgets(line, kHelpLineSize, HelpFile) == nullptr) return false;
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    return true;
}

bool FindHelpLabel(const char* label, char* labelLine) {
    if (HelpFile == nullptr) return false;
    std::rewind(HelpFile);
    size_t length = std::strlen(label);
    while (ReadHelpLine(labelLine))
        if (std::strncmp(labelLine, label, length) == 0) return true;
    return false;
}

const char* HelpTitle(const char* labelLine, const char* label) {
    const char* title = labelLine + std::strlen(label);
    while (*title == ' ') ++title;
    return title;
}

namespace {
// Skips counted lines until the count is reached or the topic ends;
// returns how many were skipped.
int SkipTopicLines(int count) {
    char line[kHelpLineSize];
    int skipped = 0;
    while (skipped < count) {
        long before = std::ftell(HelpFile);
        if (!ReadHelpLine(line)) break;
        if (IsHelpLabelLine(line)) {
            std::fseek(HelpFile, before, SEEK_SET);
            break;
        }
        if (!IsHelpComment(line)) ++skipped;
    }
    return skipped;
}
}  // namespace

int LastHelpPage(long topicStart) {
    if (HelpFile == nullptr) return 0;
    std::fseek(HelpFile, topicStart, SEEK_SET);
    int lines = SkipTopicLines(std::numeric_limits<int>::max());
    return lines <= kHelpPageLines ? 0 : (lines + kHelpPageLines - 1) / kHelpPageLines - 1;
}

int SeekHelpPage(int page, long topicStart) {
    if (HelpFile == nullptr) return 1;
    std::fseek(HelpFile, topicStart, SEEK_SET);
    int wanted = page * kHelpPageLines;
    return SkipTopicLines(wanted) < wanted ? 1 : 0;
}
