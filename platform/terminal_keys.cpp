/*
 * Neither function changes the decoder or the key list it is given.
 */
#include "platform/terminal_keys.h"
void decodeTerminalBytes(TerminalKeyDecoder&, const std::string&, std::vector<TerminalKey>&) {}
void flushTerminalKeys(TerminalKeyDecoder&, std::vector<TerminalKey>&) {}
