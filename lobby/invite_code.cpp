#include "lobby/invite_code.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace {

int signValue(char ch) {
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    const size_t at = inviteAlphabet.find(ch);
    return at == std::string_view::npos ? -1 : int(at);
}

}  // namespace

std::string formatInviteCode(uint32_t code) {
    char signs[inviteSigns];
    for (uint32_t n = inviteSigns; n-- > 0;) {
        signs[n] = inviteAlphabet[code % uint32_t(inviteAlphabet.size())];
        code /= uint32_t(inviteAlphabet.size());
    }
    return std::string(signs, 3) + "-" + std::string(signs + 3, 3);
}

bool parseInviteCode(std::string_view typed, uint32_t& code) {
    uint32_t value = 0, signs = 0;
    for (char ch : typed) {
        if (ch == '-' || ch == ' ') continue;
        const int sign = signValue(ch);
        if (sign < 0 || ++signs > inviteSigns) return false;
        value = value * uint32_t(inviteAlphabet.size()) + uint32_t(sign);
    }
    if (signs != inviteSigns) return false;
    code = value;
    return true;
}

bool looksLikeInviteCode(std::string_view typed) {
    bool letter = false, digit = false;
    uint32_t signs = 0;
    for (char ch : typed) {
        if (ch == '-' || ch == ' ') continue;
        const bool isLetter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        const bool isDigit = ch >= '0' && ch <= '9';
        if (!isLetter && !isDigit) return false;
        letter = letter || isLetter;
        digit = digit || isDigit;
        ++signs;
    }
    // Shown as the menu shows it, "K7Q-X3M", whatever its signs.
    const bool shownForm = typed.size() == 7 && typed[3] == '-';
    return signs == inviteSigns && (shownForm || (letter && digit));
}

void kernelRandom(void* into, size_t size) {
    auto* bytes = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::abort();  // no kernel random source: never fall back to a guessable one
        }
        bytes += got;
        size -= size_t(got);
    }
}

uint32_t newInviteCode() {
    // The largest multiple of the code count below 2^32: values above it
    // are drawn again, so that every code is equally likely.
    constexpr uint32_t limit = uint32_t(4294967296ull / inviteCodeCount * inviteCodeCount);
    for (;;) {
        uint32_t value = 0;
        kernelRandom(&value, sizeof value);
        if (value < limit) return value % inviteCodeCount;
    }
}

uint32_t inviteCheckValue(uint32_t code) {
    // A bijective mix of the code's number (odd multipliers and xor-shifts
    // can be undone), so distinct codes never share a check value; the
    // constant keeps it apart from the number itself.
    uint32_t h = code ^ 0x5157a9e1u;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}
