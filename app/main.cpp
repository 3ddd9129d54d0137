// Program entry: every argument is a chart file or folder to import.
#include "app/app_lifecycle.h"

int main(int argc, char** argv) { return kestrove::runGame(argc, argv); }
