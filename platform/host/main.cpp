/*
 * Passes the command line and the program's WinMain to RunHost.
 */
#include "app/velmora_main.h"
#include "platform/host/run_host.h"

int main(int argc, char** argv) { return RunHost(argc, argv, WinMain); }
