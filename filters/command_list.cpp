#include "filters/command_list.h"

#include <cstring>

#include "filters/llc_commands.h"
#include "shell/screen.h"

namespace {
constexpr uint8_t kPlain = 0x30, kLetter = 0x3F;   // the list: black on cyan, letters white
constexpr uint8_t kKeysText = 0x70, kKeyName = 0x7F; // the keys line: black on grey, key names white
constexpr int kListRow = 19, kControlRow = 20;

// Attributes as a string of 'k' (key name) and '.' (text), one a character.
void DrawKeyText(const char* text, const char* marks) {
    uint8_t attributes[32];
    size_t length = std::strlen(text);
    for (size_t i = 0; i < length; ++i) attributes[i] = marks[i] == 'k' ? kKeyName : kKeysText;
    DrawAttributedText(text, attributes);
}
}  // namespace

void CommandRowName(uint8_t letter, char name[kCommandNameLength]) {
    std::memset(name, ' ', kCommandNameLength);
    const LlcCommand* command = FindLlcCommand(letter);
    const char* shown = command != nullptr ? command->shownAs : "nodef";
    size_t length = std::strlen(shown);
    name[0] = '<';
    std::memcpy(name + 1, shown, length);
    name[length + 1] = '>';
}

// Each command is its upper-case letter and its name, at least three
// characters wide, one blank between commands.
void DrawCommandList() {
    char text[96] = "   ";
    uint8_t attributes[96];
    std::memset(attributes, kPlain, sizeof attributes);
    size_t length = 3;
    for (const LlcCommand& command : llcCommands) {
        if (length > 3) text[length++] = ' ';
        attributes[length] = kLetter;
        size_t start = length;
        text[length++] = static_cast<char>(command.letter - 'a' + 'A');
        for (const char* c = command.shownAs; *c != '\0'; ++c) text[length++] = *c;
        while (length - start < 3) text[length++] = ' ';
    }
    text[length] = '\0';
    GotoRowColumn(kListRow, 2);
    DrawAttributedText(text, attributes);
    ClearToEndOfLine();
}

void DrawControlLine(uint8_t mode, int column) {
    GotoRowColumn(kControlRow, 2);
    SetColour(kKeysText);
    WriteText("  Control Cmds ");
    SetColour(kKeyName);
    WriteText((mode & 0x01) != 0 ? "\x18\x19\x1a\x1b  " : "      ");
    if ((mode & 0x02) != 0) {
        DrawKeyText("F3 Exit   ", "kk........");
    } else {
        SetColour(kKeyName);
        WriteText("          ");
    }
    DrawKeyText("Esc Exit no change  ", "kkk.................");
    if (column < 6)
        DrawKeyText("Purge     Undofield", "k.........k........");
    else if (column == 6 && (mode & 0x01) == 0)
        DrawKeyText("\x11\xc4\xc4\xd9 to finish", "kkkk..........");
}
