// The Fetch and Store commands: the six filter tables from and to a
// filter-set file.
#pragma once

void FetchFilterSet();
void StoreFilterSet();
