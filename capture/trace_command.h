// The Xecute menu's Trace: captures frames into the pool until the end
// trigger fires, the pool fills with wrapping off, or the operator turns to
// something else in the menus.
#pragma once

void TraceCommand();
