// The Dir and Erase commands of the Files menu.
#pragma once

// Asks for a new working directory until one is taken or the prompt is
// cancelled; the Files title shows the directory in force.
void ChangeDirectory();
// Asks for a file and deletes it once confirmed; repeats until its prompt
// is cancelled.
void EraseFile();
