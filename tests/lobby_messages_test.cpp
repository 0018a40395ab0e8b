// The lobby's datagrams: each type reads back as written; no request is
// shorter than its answer; anything cut, padded, out of range, of another
// version or without the mark is refused whole.
#include <gtest/gtest.h>

#include "lobby/lobby_messages.h"

namespace {

// The whole message starts zeroed, so a sample fills in only the body that belongs to its type.
LobbyMessage of(LobbyType type) {
    LobbyMessage m{};
    m.type = type;
    m.version = lobbyProtocolVersion;
    return m;
}

// One message of each type, with values in every field.
std::vector<LobbyMessage> samples() {
    // Each sample begins from a new of(), which wipes the body of the type before it. The tests
    // below look types up here, so a new type needs a sample to be covered.
    std::vector<LobbyMessage> all;
    LobbyMessage m = of(LobbyType::probe);
    m.probe = {0x0102030405060708ull};
    all.push_back(m);
    m = of(LobbyType::probed);
    m.probed = {99, {0xc6336401, 40001}, 1};
    all.push_back(m);
    m = of(LobbyType::hostRegister);
    m.hostRegister = {0xfedcba9876543210ull, {0xc6336401, 40002}, 47360};
    all.push_back(m);
    m = of(LobbyType::refresh);
    // Port 1 here and port 65535 in registered are the two ends of what an endpoint may carry.
    m.refresh = {887503680, 77, 12, {0xcb007105, 1}, 0};
    all.push_back(m);
    m = of(LobbyType::registered);
    m.registered = {77, 5, {0xcb007105, 65535}, LobbyNat::symmetric, 120, 10};
    all.push_back(m);
    m = of(LobbyType::unregister);
    m.unregister = {6, 78};
    all.push_back(m);
    m = of(LobbyType::join);
    // The empty endpoint, address and port both zero, is valid and must read back; an address with
    // a zero port is refused further down.
    m.join = {7, 79, {}, lobbyJoinRelay | lobbyJoinReachable};
    all.push_back(m);
    m = of(LobbyType::matched);
    m.matched = {8, 0xabcdef01u, LobbyRole::guest, LobbyPath::relay, {0xc6336409, 9}, LobbyNat::keepsPort, LobbyNat::unknown};
    all.push_back(m);
    m = of(LobbyType::error);
    m.error = {uint8_t(LobbyType::join), LobbyRefusal::rateLimited, 9, 3};
    all.push_back(m);
    m = of(LobbyType::punch);
    m.punch = {0x01020304u, LobbyRole::host};
    all.push_back(m);
    return all;
}

// Wraps readLobbyMessage so that each malformed result in these tests is also checked to give a
// reason. The other results need none.
LobbyRead read(const std::string& bytes, LobbyMessage& m) {
    std::string why;
    const LobbyRead r = readLobbyMessage(bytes, m, why);
    if (r == LobbyRead::malformed) {
        EXPECT_FALSE(why.empty());
    }
    return r;
}

}  // namespace

TEST(LobbyMessages, EachTypeReadsBackAsWritten) {
    for (const LobbyMessage& m : samples()) {
        const std::string bytes = encodeLobbyMessage(m);
        EXPECT_EQ(bytes.size(), lobbyMessageSize(m.type)) << int(m.type);
        EXPECT_LE(bytes.size(), lobbyMessageLimit);
        EXPECT_TRUE(isLobbyDatagram(bytes));
        LobbyMessage back{};
        ASSERT_EQ(read(bytes, back), LobbyRead::ok) << int(m.type);
        EXPECT_EQ(back.type, m.type);
        // Comparing the bytes written again covers the fields without naming them: one that the
        // reader dropped would come back as zero and change the bytes wherever the sample's value
        // is not zero.
        EXPECT_EQ(encodeLobbyMessage(back), bytes) << int(m.type);
    }
}

// Datagrams can carry a forged sender, so an answer longer than its request would let a small
// datagram send a larger one to somebody else.
TEST(LobbyMessages, NoRequestIsShorterThanItsAnswer) {
    struct Pair {
        LobbyType request, answer;
    };
    const Pair pairs[] = {
        {LobbyType::probe, LobbyType::probed},        {LobbyType::hostRegister, LobbyType::registered},
        {LobbyType::refresh, LobbyType::registered},  {LobbyType::join, LobbyType::matched},
        {LobbyType::probe, LobbyType::error},         {LobbyType::hostRegister, LobbyType::error},
        {LobbyType::refresh, LobbyType::error},       {LobbyType::join, LobbyType::error},
    };
    // Padding makes this hold. A probe's number ends at byte 14 and zeros run on to byte 21, where
    // probed has its last field.
    for (const Pair& p : pairs)
        EXPECT_GE(lobbyMessageSize(p.request), lobbyMessageSize(p.answer)) << int(p.request) << " " << int(p.answer);
}

TEST(LobbyMessages, CutOrLengthenedMessagesAreRefused) {
    for (const LobbyMessage& m : samples()) {
        const std::string bytes = encodeLobbyMessage(m);
        LobbyMessage back{};
        // Starts at 4 because the mark must be whole: with fewer bytes the answer is notLobby, not
        // malformed. Lengths 4 to 6 cut into the version and type.
        for (size_t length = 4; length < bytes.size(); ++length)
            EXPECT_EQ(read(bytes.substr(0, length), back), LobbyRead::malformed) << int(m.type) << " cut to " << length;
        // Even a single zero byte too many is refused, so the length must match the type exactly.
        EXPECT_EQ(read(bytes + '\0', back), LobbyRead::malformed) << int(m.type);
    }
    LobbyMessage back{};
    // Version 0 and type 0 behind a good mark count as malformed, not as another version.
    EXPECT_EQ(read(std::string("QZLB") + std::string(100, '\0'), back), LobbyRead::malformed);
}

TEST(LobbyMessages, ValuesOutOfRangeAreRefused) {
    struct Case {
        LobbyType type;
        size_t at;       // the byte changed
        uint8_t value;
        const char* what;
    };
    // The body starts at byte 7.
    const Case cases[] = {
        {LobbyType::probe, 15, 1, "padding not zero"},
        {LobbyType::probe, 21, 0x80, "last padding byte not zero"},
        {LobbyType::hostRegister, 29, 1, "padding not zero"},
        {LobbyType::hostRegister, 19, 0, "half an endpoint: an address without a port"},
        {LobbyType::probed, 21, 2, "a port that is neither"},
        {LobbyType::refresh, 10, 0xff, "a code out of range"},
        {LobbyType::registered, 25, 3, "an unknown router kind"},
        {LobbyType::join, 25, 4, "unknown join flags"},
        {LobbyType::matched, 15, 0, "no side"},
        {LobbyType::matched, 15, 3, "an unknown side"},
        {LobbyType::matched, 16, 0, "no way"},
        {LobbyType::matched, 16, 4, "an unknown way"},
        {LobbyType::matched, 23, 3, "an unknown router kind"},
        {LobbyType::error, 8, 0, "no reason"},
        {LobbyType::error, 8, 10, "an unknown reason"},
        {LobbyType::punch, 11, 0, "a punch from no side"},
    };
    // Kept outside the loop because sample points into it; a temporary list would be gone before
    // the message is encoded.
    const std::vector<LobbyMessage> all = samples();
    for (const Case& c : cases) {
        const LobbyMessage* sample = nullptr;
        for (const LobbyMessage& m : all)
            if (m.type == c.type) sample = &m;
        // The sample is valid before the change, so a refusal comes from the changed bytes alone.
        // Each type in the cases must have a sample, or this pointer is null.
        std::string bytes = encodeLobbyMessage(*sample);
        ASSERT_LT(c.at, bytes.size()) << c.what;
        // The sample's port is 40002, 0x9c42, with neither byte zero. Clearing one byte would
        // leave a valid port, so both must go to make the half endpoint.
        if (c.type == LobbyType::hostRegister && c.at == 19) bytes[20] = 0;  // the port's other byte too
        bytes[c.at] = char(c.value);
        LobbyMessage back{};
        EXPECT_EQ(read(bytes, back), LobbyRead::malformed) << c.what;
    }
}

TEST(LobbyMessages, OtherVersionsAndOtherDatagramsAreToldApart) {
    std::string bytes = encodeLobbyJoin({1, 2, {}, 0});
    // The version is stored low byte first: byte 4 becomes 2, byte 5 stays 0, and it reads as 2.
    bytes[4] = 2;
    LobbyMessage m{};
    ASSERT_EQ(read(bytes, m), LobbyRead::otherVersion);
    // Version and type are filled in even though the message is refused.
    EXPECT_EQ(m.version, 2);
    EXPECT_EQ(m.type, LobbyType::join);
    bytes[6] = 99;  // a type this version does not know: still another version, not garbage
    EXPECT_EQ(read(bytes, m), LobbyRead::otherVersion);
    // ENet's datagrams (a peer number with flags, a connect to peer 0xfff) and short ones bear no mark.
    for (const std::string& other : {std::string("\x00\x00\x12\x34", 4), std::string("\x8f\xff\x00\x00\x82", 5),
                                     std::string("QZL"), std::string(""), std::string("qzlb\x01\x00\x01")}) {
        EXPECT_FALSE(isLobbyDatagram(other));
        // A result apart from malformed matters because unmarked datagrams may be the game's own
        // traffic, which the lobby relays.
        EXPECT_EQ(read(other, m), LobbyRead::notLobby);
    }
    std::string unknownType = encodeLobbyProbe({1});
    // Under this version an unknown type is malformed, while type 99 under version 2 above was
    // not; the version is judged first. Values 0 and 11 are both unknown.
    unknownType[6] = 0;
    EXPECT_EQ(read(unknownType, m), LobbyRead::malformed);
    unknownType[6] = 11;
    EXPECT_EQ(read(unknownType, m), LobbyRead::malformed);
}
