// The Get and Put commands: the whole pool from and to a buffer-pool file.
#pragma once

void LoadPoolFile();
void SavePoolFile();
