// The figure on the status screen's Frames Received line. While a file
// command works through the pool the line shows the command's own count
// (the record being written, the frames visited) instead of the pool's
// figure, which the command leaves alone. The figure is kept here, below
// the screens, so that the file commands set it without the status screen.
#pragma once

#include <cstdint>

void ShowFramesReceivedAs(uint32_t count);
void ShowPoolFramesReceived();

// The command's count while one is shown, else every frame the pool took.
uint32_t FramesReceivedShown();
