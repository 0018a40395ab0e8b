// The harnesses' property check: a broken property is reported and the
// process aborts, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Called by every harness for each property it checks.
inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

// Whether a message holds printable ASCII only, so that no byte of a strange
// input reaches the terminal that shows it.
inline bool printableAscii(std::string_view text) {
    for (char ch : text)
        if (ch < 32 || ch > 126) return false;
    return true;
}

// The number of lines of a text, the last one without its line end counted too.
inline size_t lineCount(std::string_view text) {
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    return lines + (!text.empty() && text.back() != '\n');
}
