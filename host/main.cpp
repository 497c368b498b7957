// (being written)
#include "host/entry.h"
int main() { return WinMain(1, 0, "", 1); }
