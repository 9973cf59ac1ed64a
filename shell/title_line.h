// The program's identity on row 24, and the Output bar's character-set item.
#pragma once

void DrawTitleLine();
void UpdateCharsetItem();
