#include "app/expression_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "adapter/expression/capture_expression.h"
#include "app/command_line.h"

namespace {
struct ExpressionOptions {
    std::string words;        // joined by one blank
    int wordCount;
    const char* text;         // -f
    const char* path;         // -F
    int optionCount;          // how many -f and -F were given
};
ExpressionOptions given = {};

// tcpdump's reading of a filter file: the whole of it, each comment from
// '#' to the end of its line blanked out. false after one line.
bool ReadExpressionFile(const char* path, std::string* text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", MessageName(), path, std::strerror(errno));
        return false;
    }
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, got);
    int error = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    if (error != 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", MessageName(), path, std::strerror(error));
        return false;
    }
    if (text->find('\0') != std::string::npos) {
        std::fprintf(stderr, "%s: cannot read %s: it holds a NUL byte, which no expression has\n", MessageName(),
                     path);
        return false;
    }
    bool inComment = false;
    for (char& c : *text) {
        if (c == '#') inComment = true;
        else if (c == '\n') inComment = false;
        if (inComment) c = ' ';
    }
    return true;
}
}  // namespace

void ForgetExpressionOptions() {
    given = {};
    ForgetCaptureExpression();
}

void AddExpressionWord(const char* word) {
    if (given.wordCount++ != 0) given.words += ' ';
    given.words += word;
}

bool TakeExpressionOption(const char* text) {
    given.text = text;
    ++given.optionCount;
    return true;
}

bool TakeExpressionFile(const char* path) {
    given.path = path;
    ++given.optionCount;
    return true;
}

bool ExpressionGiven() { return given.wordCount != 0 || given.optionCount != 0; }

bool CompileExpressionOptions() {
    ForgetCaptureExpression();
    if (given.optionCount + (given.wordCount != 0 ? 1 : 0) > 1) {
        std::fprintf(stderr, "%s: give the expression once: as the words after the options, -f EXPR or -F FILE\n",
                     MessageName());
        return false;
    }
    std::string text = given.words;
    if (given.text != nullptr) text = given.text;
    if (given.path != nullptr && !ReadExpressionFile(given.path, &text)) return false;
    char message[512];
    if (CompileCaptureExpression(text.c_str(), message, sizeof message)) return true;
    std::fprintf(stderr, "%s: %s\n", MessageName(), message);
    return false;
}
