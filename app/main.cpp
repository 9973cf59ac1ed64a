/*
 * Selects the terminal console driver before LensMain runs the program.
 */
#include "platform/console.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    ConSelectDriver(&terminalConsoleDriver);
    return LensMain(argc, argv);
}
