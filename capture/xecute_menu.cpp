#include "capture/xecute_menu.h"

#include "capture/buffer_pool.h"
#include "capture/trace_command.h"

namespace {
void ToggleWrap() { bufferPool.wrapEnabled = bufferPool.wrapEnabled != 0 ? 0 : 1; }

// Update has no action of its own: the redraw that follows every key
// refreshes the status screen.
void Update() {}

struct XecuteItem {
    uint8_t key;
    void (*run)();
};

const XecuteItem kItems[] = {
    {'t', TraceCommand},
    {'w', ToggleWrap},
    {'u', Update},
    {'b', Bufclear},
};
}  // namespace

void XecuteMenuHandler(uint8_t key, uint8_t extended) {
    if (extended != 0) return;
    for (const XecuteItem& item : kItems)
        if (item.key == key) item.run();
}
