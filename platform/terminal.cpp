// placeholder until the terminal backend lands
#include "platform/terminal.h"
bool terminalStart() { return true; }
void terminalShowText() {}
void terminalBell() {}
void terminalReadKeys(int) {}
int terminalInputFd() { return 0; }
void terminalRestore() {}
