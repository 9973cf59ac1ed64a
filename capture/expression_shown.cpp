/*
 * Keeps a copy of the text; setting another invalidates pointers returned earlier.
 */
#include "capture/expression_shown.h"

#include <string>

namespace {
std::string shown;
}  // namespace

void SetExpressionShown(const char* text) { shown = text; }

const char* ExpressionShown() { return shown.c_str(); }
