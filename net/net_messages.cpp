/*
 * Turns the game's net messages into byte strings and back. A message is one type byte followed by
 * its fields, low byte first, with no names or tags between them, so each encoder and the code
 * that reads its message must go through the same fields in the same order and widths. The
 * encoders build on Writer; decodeMessage picks the reading code by the type byte and pulls fields
 * through a Reader, whose failure flag is checked before a message is accepted. Nothing is kept
 * between calls.
 */
#include "net/net_messages.h"

namespace {

// ---- Writing

struct Writer {
    std::string bytes;
    void u8(uint8_t v) { bytes += char(v); }
    // Shifts, not a memory copy, so the bytes come out alike on every machine: 0x1234 is written
    // as 34 12.
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void text(const std::string& s) {
        // The length has one byte to go in, so a longer text is cut: of 300 characters the first
        // 255 are sent.
        const size_t length = s.size() > 255 ? 255 : s.size();
        u8(uint8_t(length));
        bytes.append(s, 0, length);
    }
};

Writer begin(NetType type) {
    Writer w;
    w.u8(uint8_t(type));
    return w;
}

// ---- Reading

struct Reader {
    // Only a view: the caller's buffer must outlive the Reader. text() hands out copies.
    std::string_view bytes;
    size_t at = 0;
    // Once false it stays false, so a run of reads needs just one check at its end. Reads past the
    // end yield 0 meanwhile.
    bool ok = true;
    uint8_t u8() {
        if (at >= bytes.size()) {
            ok = false;
            return 0;
        }
        return uint8_t(bytes[at++]);
    }
    uint16_t u16() {
        // A statement of its own, because C++ does not fix which side of | is evaluated first;
        // with both reads in one expression the bytes could swap.
        const uint16_t low = u8();
        return uint16_t(low | uint16_t(u8()) << 8);
    }
    uint32_t u32() {
        const uint32_t low = u16();
        return low | uint32_t(u16()) << 16;
    }
    uint64_t u64() {
        const uint64_t low = u32();
        return low | uint64_t(u32()) << 32;
    }
    std::string text() {
        const size_t length = u8();
        // `at` never passes the size, so the subtraction cannot wrap round. A length of 0 is valid
        // and gives an empty text.
        if (!ok || bytes.size() - at < length) {
            ok = false;
            return {};
        }
        std::string s(bytes.substr(at, length));
        at += length;
        return s;
    }
    // Bytes left over fail a message just as missing ones do.
    bool done() const { return ok && at == bytes.size(); }
};

bool fail(std::string& why, const char* what) {
    why = what;
    return false;
}

// Checks the byte before the cast and leaves `font` alone if it is unknown. A byte missing at the
// end reads as 0, so callers must still ask done().
bool readFont(Reader& r, NetFont& font) {
    const uint8_t v = r.u8();
    if (v != uint8_t(NetFont::stroked) && v != uint8_t(NetFont::builtin)) return false;
    font = NetFont(v);
    return true;
}

// Reads what encodeStart writes, all of it before judging any. On failure `s` is already
// overwritten and must not be used.
bool readStart(Reader& r, NetStart& s, std::string& why) {
    s.race = r.u32();
    GameSettings& g = s.begins.settings;
    g.turnStep = r.u8();
    g.baseSpeed = r.u8();
    g.reserveRate = r.u16();
    g.computerSkill = r.u8();
    g.shieldBudget = r.u16();
    // Index 0 is never sent; clearing it here and below keeps values of an earlier message out of
    // a reused struct.
    g.wormColour[0] = 0;
    for (int i = 1; i <= 4; ++i) g.wormColour[i] = r.u8();
    g.playerName[0].clear();
    g.playerName[1] = r.text();
    g.playerName[2] = r.text();
    s.begins.lastBoostMark[0] = s.begins.lastBrakeMark[0] = 0;
    for (int i = 1; i <= 4; ++i) s.begins.lastBoostMark[i] = r.u8();
    for (int i = 1; i <= 4; ++i) s.begins.lastBrakeMark[i] = r.u8();
    s.begins.seed = r.u64();
    NetFont font{};
    // Remembered, not returned at once, so that a wrong length is reported first.
    const bool fontKnown = readFont(r, font);
    s.begins.builtinFont = font == NetFont::builtin;
    s.begins.roster.seat[0] = {};
    for (int i = 1; i <= 4; ++i) {
        const uint8_t seat = r.u8();
        // The top bit marks the computer, the low seven bits are the player: 0x82 is the computer
        // with player 2, 0x02 the network with player 2.
        s.begins.roster.seat[i] = {(seat & 0x80) != 0 ? Driver::computer : Driver::network, uint8_t(seat & 0x7F)};
    }
    s.inputDelay = r.u16();
    s.startPauseMillis = r.u16();
    s.wins[0] = 0;
    for (int i = 1; i <= 4; ++i) s.wins[i] = r.u16();
    s.firstTo = r.u16();
    // Comes before the checks on values: a short message leaves zeros that would otherwise be
    // blamed on a setting.
    if (!r.done()) return fail(why, "a start message of the wrong length");
    if (!fontKnown) return fail(why, "a start message with an unknown font");
    if (!rosterPlayable(s.begins.roster)) return fail(why, "a start message seating the worms as no race can");
    // The race divides by these three: the host's editor never lets them be 0.
    if (g.turnStep == 0 || g.reserveRate == 0 || g.computerSkill == 0)
        return fail(why, "a start message with a setting of 0 that is never 0");
    if (s.race == 0 || s.inputDelay == 0) return fail(why, "a start message without a race number or input delay");
    return true;
}

bool readKeys(Reader& r, NetKeys& k, std::string& why) {
    k.race = r.u32();
    k.ack = r.u32();
    k.from = r.u32();
    k.final = r.u32();
    k.hashPass = r.u32();
    k.hash = r.u32();
    const uint8_t stalled = r.u8();
    const uint16_t count = r.u16();
    if (!r.ok) return fail(why, "a key message cut short");
    if (stalled > 1) return fail(why, "a key message with a stall flag other than 0 or 1");
    k.stalled = stalled == 1;
    // Must precede the reserve, so that a count off the wire cannot ask for more memory than a
    // full message needs.
    if (count > netKeysPerMessage) return fail(why, "a key message with too many keys");
    // Equal ends are allowed, but leave no pass a key could belong to.
    if (k.final < k.from) return fail(why, "a key message that ends before it begins");
    k.keys.clear();
    k.keys.reserve(count);
    uint32_t last = k.from;
    for (uint16_t n = 0; n < count; ++n) {
        NetKey key{};
        key.pass = r.u32();
        const uint8_t flags = r.u8();
        key.key.code = r.u8();
        // Checked for each key, so a short message stops here instead of filling the list with
        // zeros.
        if (!r.ok) return fail(why, "a key message cut short");
        if (flags > 3) return fail(why, "a key with unknown flags");
        key.key.extended = (flags & 1) != 0;
        key.escapeFirst = (flags & 2) != 0;
        // `from` is exclusive and `final` inclusive: from 10 to 12, keys at 11, 12, 12 pass, while
        // 10, 13 or 12 followed by 11 are refused. Several keys may share a pass.
        if (key.pass <= k.from || key.pass > k.final || key.pass < last)
            return fail(why, "a key outside its message's passes or out of order");
        if (key.escapeFirst && (key.pass != 1 || key.key != plainKey(keyEscape)))
            return fail(why, "an Escape before all other keys anywhere but in the first pass");
        last = key.pass;
        k.keys.push_back(key);
    }
    if (!r.done()) return fail(why, "a key message of the wrong length");
    return true;
}

}  // namespace

std::string encodeHello(const NetHello& hello) {
    Writer w = begin(NetType::hello);
    w.u16(hello.protocol);
    w.u32(hello.code);
    w.u8(uint8_t(hello.font));
    w.u64(hello.token);
    w.text(hello.name);
    return w.bytes;
}

std::string encodeWelcome(uint64_t token) {
    Writer w = begin(NetType::welcome);
    w.u64(token);
    return w.bytes;
}

std::string encodeRefuse(const NetRefuse& refuse) {
    Writer w = begin(NetType::refuse);
    w.u8(uint8_t(refuse.why));
    w.u16(refuse.protocol);
    w.u8(uint8_t(refuse.font));
    return w.bytes;
}

std::string encodeStart(const NetStart& s) {
    Writer w = begin(NetType::start);
    w.u32(s.race);
    const GameSettings& g = s.begins.settings;
    w.u8(g.turnStep);
    w.u8(g.baseSpeed);
    w.u16(g.reserveRate);
    w.u8(g.computerSkill);
    w.u16(g.shieldBudget);
    for (int i = 1; i <= 4; ++i) w.u8(g.wormColour[i]);
    w.text(g.playerName[1]);
    w.text(g.playerName[2]);
    for (int i = 1; i <= 4; ++i) w.u8(s.begins.lastBoostMark[i]);
    for (int i = 1; i <= 4; ++i) w.u8(s.begins.lastBrakeMark[i]);
    w.u64(s.begins.seed);
    w.u8(uint8_t(s.begins.builtinFont ? NetFont::builtin : NetFont::stroked));
    for (int i = 1; i <= 4; ++i) {
        const Seat& seat = s.begins.roster.seat[i];
        // Any driver but the computer arrives as network. The player has to fit seven bits.
        w.u8(uint8_t((seat.driver == Driver::computer ? 0x80 : 0) | (seat.player & 0x7F)));
    }
    w.u16(s.inputDelay);
    w.u16(s.startPauseMillis);
    for (int i = 1; i <= 4; ++i) w.u16(s.wins[i]);
    w.u16(s.firstTo);
    return w.bytes;
}

std::string encodeKeys(const NetKeys& k) {
    Writer w = begin(NetType::keys);
    w.u32(k.race);
    w.u32(k.ack);
    w.u32(k.from);
    w.u32(k.final);
    w.u32(k.hashPass);
    w.u32(k.hash);
    w.u8(k.stalled ? 1 : 0);
    // The count written must be that of the keys that follow, and readKeys refuses one above this
    // limit.
    const size_t count = k.keys.size() < netKeysPerMessage ? k.keys.size() : netKeysPerMessage;
    w.u16(uint16_t(count));
    for (size_t n = 0; n < count; ++n) {
        const NetKey& key = k.keys[n];
        w.u32(key.pass);
        w.u8(uint8_t((key.key.extended ? 1 : 0) | (key.escapeFirst ? 2 : 0)));
        w.u8(key.key.code);
    }
    return w.bytes;
}

std::string encodeRaceEnd(const NetRaceEnd& end) {
    Writer w = begin(NetType::raceEnd);
    w.u32(end.race);
    w.u32(end.passes);
    w.u32(end.hash);
    return w.bytes;
}

// For the types that carry only a race number, listed together at the end of decodeMessage's
// switch.
std::string encodeSignal(NetType type, uint32_t race) {
    Writer w = begin(type);
    w.u32(race);
    return w.bytes;
}

// Takes exactly one whole message and fills only the part of `m` that belongs to its type; the
// rest keeps its old values. `why` is set only on failure, when `m` may be half written.
bool decodeMessage(std::string_view bytes, NetMessage& m, std::string& why) {
    if (bytes.empty()) return fail(why, "an empty message");
    if (bytes.size() > netMessageLimit) return fail(why, "a message longer than any the game sends");
    Reader r{bytes};
    m.type = NetType(r.u8());
    switch (m.type) {
        case NetType::hello:
            m.hello.protocol = r.u16();
            m.hello.code = r.u32();
            if (!readFont(r, m.hello.font)) return fail(why, "a malformed hello");
            m.hello.token = r.u64();
            m.hello.name = r.text();
            if (!r.done()) return fail(why, "a malformed hello");
            if (!typableName(m.hello.name)) return fail(why, "a hello with a name no settings editor takes");
            return true;
        case NetType::welcome:
            m.token = r.u64();
            if (!r.done()) return fail(why, "a malformed welcome");
            return true;
        case NetType::refuse: {
            const uint8_t reason = r.u8();
            m.refuse.protocol = r.u16();
            // readFont has to stand before done(), as it takes the last byte. The range check
            // guards the cast below.
            if (!readFont(r, m.refuse.font) || !r.done() || reason < 1 || reason > 6)
                return fail(why, "a malformed refusal");
            m.refuse.why = NetRefusal(reason);
            return true;
        }
        case NetType::start: return readStart(r, m.start, why);
        case NetType::keys: return readKeys(r, m.keys, why);
        case NetType::raceEnd:
            m.raceEnd.race = r.u32();
            m.raceEnd.passes = r.u32();
            m.raceEnd.hash = r.u32();
            if (!r.done()) return fail(why, "a malformed race end");
            return true;
        case NetType::pause:
        case NetType::resume:
        case NetType::outOfStep:
        case NetType::raceCut:
        case NetType::skip:
        case NetType::leave:
        case NetType::alive:
            m.race = r.u32();
            if (!r.done()) return fail(why, "a malformed signal");
            return true;
    }
    // Reached only by a type byte without a case, since every case returns.
    return fail(why, "a message of an unknown type");
}
