// The capture filter expression in force for the run, as the status screen
// shows it on a row of its own. Start-up copies the compiled expression's
// text here; keeping it below the screens spares the status screen the
// frame sources and libpcap.
#pragma once

// "" for none.
void SetExpressionShown(const char* text);
const char* ExpressionShown();
