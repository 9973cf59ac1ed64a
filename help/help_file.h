// The help file: topics that begin with a label line (':'), comment lines
// ('*') that are never shown, and text lines. A label is found by comparing
// it with the first characters of each line, so ":h." finds the first line
// that begins with ":h.", while the labels built for menu items end in a
// blank and find only a label followed by a blank.
#pragma once

#include <cstdio>

constexpr int kHelpLineSize = 100;  // lines are read 99 characters at a time
constexpr int kHelpPageLines = 16;
constexpr char kHelpFileName[] = "lens.hlp";
// Where an installed help file lies, from the executable's directory.
constexpr char kInstalledHelpDirectory[] = "../share/lens/";

// Open for the whole run; nullptr when no help file could be opened.
extern FILE* HelpFile;

// Opens the named file as the help file; false when it cannot be read or
// is not a regular file (it then counts as missing).
bool OpenHelpFile(const char* path);

// The help file of the working directory, or else the copy beside the
// executable, or else the installed one (kInstalledHelpDirectory).
bool OpenDefaultHelpFile();

void CloseHelpFile();

// One line of at most 99 characters, with its line end dropped (a longer
// line comes back as several); false at the end of the file.
bool ReadHelpLine(char* line);

// Rewinds and reads up to the first line that begins with the label; the
// line is left in labelLine and the file just behind it. False when the
// file has no such line.
bool FindHelpLabel(const char* label, char* labelLine);

// The topic's title: its label line after the label, leading blanks skipped.
const char* HelpTitle(const char* labelLine, const char* label);

// The number of the last 16-line page of the topic that starts at this
// file position: 0 for a topic of at most 16 counted lines.
int LastHelpPage(long topicStart);

// Positions the file at the first line of the page; returns 1 when the topic
// ends before that page, else 0.
int SeekHelpPage(int page, long topicStart);

inline bool IsHelpLabelLine(const char* line) { return line[0] == ':'; }
inline bool IsHelpComment(const char* line) { return line[0] == '*'; }
