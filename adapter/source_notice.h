// What a frame source has to tell the operator that is no failure of the
// trace: a replay file damaged part way, whose intact frames were all
// delivered before its delivery ended. The status screen shows it until
// the source starts its next delivery.
#pragma once

// The one notice of this delivery, from any thread (a delivery thread, the
// card's wire); a second one before the next clear is ignored.
void SetSourceNotice(const char* text);
// From any thread, as a delivery starts.
void ClearSourceNotice();
// "" when there is none. Only the program's own thread asks: the text is
// its copy, taken under the notice's lock, and stays as it is until that
// thread asks again, whatever a source sets or clears meanwhile.
const char* SourceNotice();
