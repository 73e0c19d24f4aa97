#include "lib/Commands.h"

int main(int argc, char** argv) { return tamberly::host::runHost(argc, argv); }
