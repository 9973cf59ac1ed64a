// The capture filter expression on a command line, in tcpdump's forms: the
// words that are no option nor an option's value, joined by one blank
// (`lens -i eth0 not port 22`); -f EXPR; or -F FILE, the file's whole text
// with each '#' and the rest of its line dropped, its lines joined as the
// blanks between words are. One form, once: any two are refused. The
// expression is compiled once the whole line is read, before any source
// delivers, and becomes the run's (adapter/expression).
#pragma once

// Forgets what an earlier command line gave, and the expression in force.
void ForgetExpressionOptions();
// A word of the expression; the words keep the order they came in.
void AddExpressionWord(const char* word);
// -f EXPR and -F FILE: the apply functions of their option rows.
bool TakeExpressionOption(const char* text);
bool TakeExpressionFile(const char* path);
// Whether any form was given.
bool ExpressionGiven();

// Reads -F's file, compiles the expression and makes it the run's; no
// form leaves none in force. false after one line on standard error that
// begins with MessageName(): two forms given, a file that cannot be read,
// or libpcap's message for an expression it cannot compile.
bool CompileExpressionOptions();
