// What a frame source has to tell the operator that is no failure of the
// trace: a replay file damaged part way, whose intact frames were all
// delivered before its delivery ended. The status screen shows it until
// the source starts its next delivery.
#pragma once

// The one notice of this delivery, from the delivery thread; a second one
// before the next clear is ignored.
void SetSourceNotice(const char* text);
// Only while no delivery thread runs.
void ClearSourceNotice();
// "" when there is none.
const char* SourceNotice();
