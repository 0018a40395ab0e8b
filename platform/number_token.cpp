/*
 * Parses a sign, an optional "$" and digits, checking the range after each digit so that even a
 * very long token cannot overflow the 64-bit value.
 */
#include "platform/number_token.h"

std::optional<int32_t> parseNumberToken(std::string_view token) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (!token.empty() && token[0] == '$') {
        token.remove_prefix(1);
        if (token.empty()) return std::nullopt;
        uint64_t value = 0;
        for (char ch : token) {
            int digit;
            if (ch >= '0' && ch <= '9')
                digit = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                digit = ch - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + uint64_t(digit);
            if (value > 0xFFFFFFFFu) return std::nullopt;
        }
        auto bits = uint32_t(value);
        // Unsigned negation wraps without overflow: "-$1" becomes 0xFFFFFFFF, which is -1, as
        // "$FFFFFFFF" is too.
        if (negative) bits = 0u - bits;
        return int32_t(bits);
    }
    if (token.empty()) return std::nullopt;
    int64_t value = 0;
    for (char ch : token) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
        // The check ignores the sign, so "-2147483648" is malformed; "$80000000" does give that
        // number.
        if (value > 2147483647) return std::nullopt;
    }
    return int32_t(negative ? -value : value);
}
