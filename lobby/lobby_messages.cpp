/*
 * Turns each lobby message into its exact bytes and back. Every encoder starts with `begin`, which
 * writes the header, puts its fields in wire order and closes with `end`, which adds the padding.
 * `readLobbyMessage` goes the other way: it settles mark, version, type, length and padding first,
 * and then reads the fields in that same order and checks their values. `bodySize` and `padding`
 * describe the layout for both directions, so a field added to or moved in a message must change
 * in its encoder, its reader case and its size together.
 */
#include "lobby/lobby_messages.h"

#include "lobby/invite_code.h"

namespace {

// Four characters without a closing zero, so `sizeof mark` is 4 and can serve as the mark's
// length. A string literal here would make it 5 and shift the header.
constexpr char mark[4] = {'Q', 'Z', 'L', 'B'};
constexpr size_t headerSize = 7;  // the mark, the version, the type

// The bytes after the header of each type, padding included. A request is
// padded to its answer's length: probe to probed, register to registered.
constexpr size_t bodySize(LobbyType type) {
    // Each sum lists the fields in wire order, an endpoint counting 6 (address 4, port 2). A
    // probe's 8 + 7 and its answer's 8 + 6 + 1 both give 15, so both datagrams are 22 bytes with
    // the header; register and registered both come to 23, or 30 in all.
    switch (type) {
        case LobbyType::probe: return 8 + 7;
        case LobbyType::probed: return 8 + 6 + 1;
        case LobbyType::hostRegister: return 8 + 6 + 2 + 7;
        case LobbyType::refresh: return 4 + 8 + 4 + 6 + 2;
        case LobbyType::registered: return 8 + 4 + 6 + 1 + 2 + 2;
        case LobbyType::unregister: return 4 + 8;
        case LobbyType::join: return 4 + 8 + 6 + 1;
        case LobbyType::matched: return 4 + 4 + 1 + 1 + 6 + 1 + 1;
        case LobbyType::error: return 1 + 1 + 4 + 2;
        case LobbyType::punch: return 4 + 1;
    }
    // Reached only for a value outside the enum; the size is then that of the bare header.
    return 0;
}
// The zero bytes at a type's end.
constexpr size_t padding(LobbyType type) {
    // These bytes are already counted in `bodySize`. A new padding length must be changed in both
    // places, or the reader would refuse the message for its length.
    return type == LobbyType::probe || type == LobbyType::hostRegister ? 7 : 0;
}

// ---- Writing

struct Writer {
    // Fields are appended without a check against `bodySize`, which only sizes the reservation. An
    // encoder that writes too much or too little still returns a string, and it is the reader that
    // refuses it.
    std::string bytes;
    void u8(uint8_t v) { bytes += char(v); }
    // Low byte first, whatever the machine's own byte order: version 1 goes out as 01 00. The
    // wider writers are built on this one and keep the same order.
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
    void endpoint(const LobbyEndpoint& e) {
        u32(e.address);
        u16(e.port);
    }
    // Must be given the type that `begin` was given: the header is already written, and only the
    // padding depends on the type here.
    std::string end(LobbyType type) {
        bytes.append(padding(type), '\0');
        return bytes;
    }
};

Writer begin(LobbyType type) {
    Writer w;
    w.bytes.reserve(headerSize + bodySize(type));
    w.bytes.append(mark, sizeof mark);
    w.u16(lobbyProtocolVersion);
    w.u8(uint8_t(type));
    return w;
}

// ---- Reading

struct Reader {
    // The reads check no bounds. `readLobbyMessage` compares the length with the type's exact size
    // before it reads a body, and each case there must take no more than `bodySize` grants.
    std::string_view bytes;
    size_t at = 0;
    uint8_t u8() { return uint8_t(bytes[at++]); }
    uint16_t u16() {
        // The low part is read in a statement of its own because the two operands of `|` have no
        // fixed order of evaluation; with two calls in one expression the bytes could be swapped.
        const uint16_t low = u8();
        return uint16_t(low | uint16_t(u8()) << 8);
    }
    uint32_t u32() {
        const uint32_t low = u16();
        // The high half is widened before the shift: a `uint16_t` would be promoted to a signed
        // int, and a value of 0x8000 or more would then reach the sign bit.
        return low | uint32_t(u16()) << 16;
    }
    uint64_t u64() {
        const uint64_t low = u32();
        return low | uint64_t(u32()) << 32;
    }
    LobbyEndpoint endpoint() {
        LobbyEndpoint e;
        e.address = u32();
        e.port = u16();
        return e;
    }
};

bool readNat(uint8_t v, LobbyNat& nat) {
    // The kinds run from 0 without a gap, so one upper bound is enough. A refused value leaves
    // `nat` as it was.
    if (v > uint8_t(LobbyNat::symmetric)) return false;
    nat = LobbyNat(v);
    return true;
}

// Relies on the types being numbered without a gap from probe (1) to punch (10): 0 and 11 are
// refused. A type added after punch needs this bound moved.
bool knownType(uint8_t type) { return type >= uint8_t(LobbyType::probe) && type <= uint8_t(LobbyType::punch); }

bool readRole(uint8_t v, LobbyRole& role) {
    if (v != uint8_t(LobbyRole::host) && v != uint8_t(LobbyRole::guest)) return false;
    role = LobbyRole(v);
    return true;
}

LobbyRead malformed(std::string& why, const char* what) {
    // `why` is written on this path alone, so after any other result it still holds what the
    // caller had in it.
    why = what;
    return LobbyRead::malformed;
}

// An endpoint given is whole (an address and a port) or none at all.
bool wholeOrNone(const LobbyEndpoint& e) { return (e.address == 0) == (e.port == 0); }

}  // namespace

// Exact, not an upper limit: 15 for an error and 31 for a refresh, for example. The reader demands
// equality with it.
size_t lobbyMessageSize(LobbyType type) { return headerSize + bodySize(type); }

// Like the other encoders, this one writes the values as they are, without range checks. A code or
// flag out of range is encoded all the same and refused by the reader.
std::string encodeLobbyProbe(const LobbyProbe& m) {
    Writer w = begin(LobbyType::probe);
    w.u64(m.key);
    return w.end(LobbyType::probe);
}

std::string encodeLobbyProbed(const LobbyProbed& m) {
    Writer w = begin(LobbyType::probed);
    w.u64(m.key);
    w.endpoint(m.seen);
    w.u8(m.port);
    return w.end(LobbyType::probed);
}

std::string encodeLobbyRegister(const LobbyRegister& m) {
    Writer w = begin(LobbyType::hostRegister);
    w.u64(m.hostKey);
    w.endpoint(m.probeSeen);
    w.u16(m.openPort);
    return w.end(LobbyType::hostRegister);
}

std::string encodeLobbyRefresh(const LobbyRefresh& m) {
    Writer w = begin(LobbyType::refresh);
    w.u32(m.code);
    w.u64(m.hostKey);
    w.u32(m.sequence);
    w.endpoint(m.probeSeen);
    w.u16(m.openPort);
    return w.end(LobbyType::refresh);
}

std::string encodeLobbyRegistered(const LobbyRegistered& m) {
    Writer w = begin(LobbyType::registered);
    w.u64(m.hostKey);
    w.u32(m.code);
    w.endpoint(m.seen);
    w.u8(uint8_t(m.nat));
    w.u16(m.expirySeconds);
    w.u16(m.refreshSeconds);
    return w.end(LobbyType::registered);
}

std::string encodeLobbyUnregister(const LobbyUnregister& m) {
    Writer w = begin(LobbyType::unregister);
    w.u32(m.code);
    w.u64(m.hostKey);
    return w.end(LobbyType::unregister);
}

std::string encodeLobbyJoin(const LobbyJoin& m) {
    Writer w = begin(LobbyType::join);
    w.u32(m.code);
    w.u64(m.guestKey);
    w.endpoint(m.probeSeen);
    w.u8(m.flags);
    return w.end(LobbyType::join);
}

std::string encodeLobbyMatched(const LobbyMatched& m) {
    Writer w = begin(LobbyType::matched);
    w.u32(m.code);
    w.u32(m.match);
    w.u8(uint8_t(m.role));
    w.u8(uint8_t(m.path));
    w.endpoint(m.peer);
    w.u8(uint8_t(m.hostNat));
    w.u8(uint8_t(m.guestNat));
    return w.end(LobbyType::matched);
}

std::string encodeLobbyError(const LobbyError& m) {
    Writer w = begin(LobbyType::error);
    w.u8(m.about);
    w.u8(uint8_t(m.reason));
    w.u32(m.code);
    w.u16(m.detail);
    return w.end(LobbyType::error);
}

std::string encodeLobbyPunch(const LobbyPunch& m) {
    Writer w = begin(LobbyType::punch);
    w.u32(m.match);
    w.u8(uint8_t(m.from));
    return w.end(LobbyType::punch);
}

// A type outside the enum gives an empty string, which is not a lobby datagram.
std::string encodeLobbyMessage(const LobbyMessage& m) {
    switch (m.type) {
        case LobbyType::probe: return encodeLobbyProbe(m.probe);
        case LobbyType::probed: return encodeLobbyProbed(m.probed);
        case LobbyType::hostRegister: return encodeLobbyRegister(m.hostRegister);
        case LobbyType::refresh: return encodeLobbyRefresh(m.refresh);
        case LobbyType::registered: return encodeLobbyRegistered(m.registered);
        case LobbyType::unregister: return encodeLobbyUnregister(m.unregister);
        case LobbyType::join: return encodeLobbyJoin(m.join);
        case LobbyType::matched: return encodeLobbyMatched(m.matched);
        case LobbyType::error: return encodeLobbyError(m.error);
        case LobbyType::punch: return encodeLobbyPunch(m.punch);
    }
    return {};
}

bool isLobbyDatagram(std::string_view bytes) {
    // The view is given its length explicitly because `mark` has no terminating zero.
    return bytes.size() >= sizeof mark && bytes.substr(0, sizeof mark) == std::string_view(mark, sizeof mark);
}

LobbyRead readLobbyMessage(std::string_view bytes, LobbyMessage& m, std::string& why) {
    // The order of these checks matters: the mark decides whether the datagram is the lobby's at
    // all, and the header's length must be known before the version and type are read.
    if (!isLobbyDatagram(bytes)) return LobbyRead::notLobby;
    if (bytes.size() < headerSize) return malformed(why, "a lobby message cut short in its header");
    if (bytes.size() > lobbyMessageLimit) return malformed(why, "a lobby message longer than any there is");
    // Starts at offset 4, just behind the mark; after the version and the type the reader stands
    // at 7, where the body begins.
    Reader r{bytes, sizeof mark};
    m.version = r.u16();
    const uint8_t type = r.u8();
    // The enum has a fixed underlying type, so any byte may be held in it, even one that names no
    // type. It is stored before it is checked because a caller may want to name the type of
    // another version's message.
    m.type = LobbyType(type);
    // Comes before the checks of type and length, since another version may have types and sizes
    // unknown here.
    if (m.version != lobbyProtocolVersion) return LobbyRead::otherVersion;
    if (!knownType(type)) return malformed(why, "a lobby message of an unknown type");
    // From here on the body's reads cannot run past the end.
    if (bytes.size() != lobbyMessageSize(m.type)) return malformed(why, "a lobby message of the wrong length");
    // For a probe of 22 bytes this looks at bytes 15 to 21; for a type without padding it starts
    // at the end and looks at none.
    for (size_t n = bytes.size() - padding(m.type); n < bytes.size(); ++n)
        if (bytes[n] != '\0') return malformed(why, "a lobby message whose padding is not zero");
    // The cases fill the record first and check it afterwards, so on a malformed result the record
    // may hold refused values and must not be used.
    switch (m.type) {
        case LobbyType::probe:
            m.probe.key = r.u64();
            return LobbyRead::ok;
        case LobbyType::probed:
            m.probed.key = r.u64();
            m.probed.seen = r.endpoint();
            m.probed.port = r.u8();
            if (m.probed.port > 1) return malformed(why, "a probe answer from a port that is neither");
            return LobbyRead::ok;
        case LobbyType::hostRegister:
            m.hostRegister.hostKey = r.u64();
            m.hostRegister.probeSeen = r.endpoint();
            m.hostRegister.openPort = r.u16();
            if (!wholeOrNone(m.hostRegister.probeSeen)) return malformed(why, "a register with half an endpoint");
            return LobbyRead::ok;
        case LobbyType::refresh:
            m.refresh.code = r.u32();
            m.refresh.hostKey = r.u64();
            m.refresh.sequence = r.u32();
            m.refresh.probeSeen = r.endpoint();
            m.refresh.openPort = r.u16();
            if (m.refresh.code >= inviteCodeCount) return malformed(why, "a refresh of a code out of range");
            if (!wholeOrNone(m.refresh.probeSeen)) return malformed(why, "a refresh with half an endpoint");
            return LobbyRead::ok;
        case LobbyType::registered: {
            m.registered.hostKey = r.u64();
            m.registered.code = r.u32();
            m.registered.seen = r.endpoint();
            // Kept as a raw byte until `readNat` has accepted it, while the reads themselves stay
            // in wire order. The matched and error cases do likewise with their enums.
            const uint8_t nat = r.u8();
            m.registered.expirySeconds = r.u16();
            m.registered.refreshSeconds = r.u16();
            if (m.registered.code >= inviteCodeCount) return malformed(why, "a registration of a code out of range");
            if (!readNat(nat, m.registered.nat)) return malformed(why, "a registration with an unknown router kind");
            return LobbyRead::ok;
        }
        case LobbyType::unregister:
            m.unregister.code = r.u32();
            m.unregister.hostKey = r.u64();
            if (m.unregister.code >= inviteCodeCount) return malformed(why, "an unregister of a code out of range");
            return LobbyRead::ok;
        case LobbyType::join:
            m.join.code = r.u32();
            m.join.guestKey = r.u64();
            m.join.probeSeen = r.endpoint();
            m.join.flags = r.u8();
            if (m.join.code >= inviteCodeCount) return malformed(why, "a join with a code out of range");
            if (!wholeOrNone(m.join.probeSeen)) return malformed(why, "a join with half an endpoint");
            // The known flags are 1 and 2, so 0 to 3 pass and any higher bit refuses the message.
            if ((m.join.flags & ~(lobbyJoinRelay | lobbyJoinReachable)) != 0)
                return malformed(why, "a join with unknown flags");
            return LobbyRead::ok;
        case LobbyType::matched: {
            m.matched.code = r.u32();
            m.matched.match = r.u32();
            const uint8_t role = r.u8();
            const uint8_t path = r.u8();
            m.matched.peer = r.endpoint();
            const uint8_t hostNat = r.u8();
            const uint8_t guestNat = r.u8();
            if (m.matched.code >= inviteCodeCount) return malformed(why, "a match of a code out of range");
            if (!readRole(role, m.matched.role)) return malformed(why, "a match with an unknown side");
            if (path < uint8_t(LobbyPath::direct) || path > uint8_t(LobbyPath::relay))
                return malformed(why, "a match with an unknown way");
            if (!readNat(hostNat, m.matched.hostNat) || !readNat(guestNat, m.matched.guestNat))
                return malformed(why, "a match with an unknown router kind");
            m.matched.path = LobbyPath(path);
            return LobbyRead::ok;
        }
        case LobbyType::error: {
            // Taken unchecked: it repeats a type as it was sent, which may belong to another
            // version, and the lobby puts 0 there when a relayed match reaches its cap.
            m.error.about = r.u8();
            const uint8_t reason = r.u8();
            m.error.code = r.u32();
            m.error.detail = r.u16();
            if (reason < 1 || reason > lobbyRefusalLast) return malformed(why, "a refusal with an unknown reason");
            if (m.error.code >= inviteCodeCount) return malformed(why, "a refusal of a code out of range");
            m.error.reason = LobbyRefusal(reason);
            return LobbyRead::ok;
        }
        case LobbyType::punch:
            m.punch.match = r.u32();
            if (!readRole(r.u8(), m.punch.from)) return malformed(why, "a punch from an unknown side");
            return LobbyRead::ok;
    }
    // All known types return inside the switch. This line answers for a type that `knownType`
    // admits but that has no case.
    return malformed(why, "a lobby message of an unknown type");
}
