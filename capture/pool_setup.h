// Sizing the buffer pool at start-up: the operating-system warnings, the
// frame-size prompt, the receive ring and the allocation of the records.
#pragma once

// Ends the program when far memory runs out; returns with a pool of at
// least one record.
void SetUpPool();
