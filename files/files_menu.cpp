/*
 * Looks a plain key up in a fixed table and runs the command beside it, returning when that
 * command is done; extended keys and keys without an entry do nothing.
 */
#include "files/files_menu.h"

#include "files/directory_commands.h"
#include "files/filter_set_commands.h"
#include "files/pool_commands.h"
#include "files/report_command.h"

namespace {
struct FilesCommand {
    uint8_t key;
    void (*run)();
};

constexpr FilesCommand kFilesCommands[] = {
    {'g', LoadPoolFile},   {'p', SavePoolFile}, {'f', FetchFilterSet}, {'s', StoreFilterSet},
    {'a', ExportReport},   {'d', ChangeDirectory}, {'e', EraseFile},
};
}  // namespace

void FilesMenuHandler(uint8_t key, uint8_t extended) {
    if (extended != 0) return;
    for (const FilesCommand& command : kFilesCommands) {
        // The match is exact: 'G' finds nothing, so letters must arrive here in lower case.
        if (command.key == key) {
            command.run();
            return;
        }
    }
}
