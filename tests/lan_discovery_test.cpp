// The local network's discovery datagrams without sockets: a query and an
// answer read back as written; an answer is never larger than the query
// (nobody can use a host to flood a third machine); every broken, foreign or
// stale datagram is refused whole; a host answering twice is listed once.
#include <gtest/gtest.h>

#include "net/lan_discovery.h"

namespace {

// Builds a host whose fields a test can vary one at a time. The address is left alone, since the
// answer does not carry it.
LanHost answeringHost(const std::string& name, uint16_t port = 47360, uint32_t id = 0x1234abcdu) {
    LanHost h;
    h.name = name;
    h.port = port;
    h.protocol = 1;
    h.hostId = id;
    return h;
}

TEST(LanDiscoveryFormat, ReadsBackWhatItWrites) {
    uint32_t nonce = 0;
    const std::string query = writeLanQuery(0xdeadbeefu);
    // Queries have one fixed size, which is also the upper bound for an answer in the next test.
    EXPECT_EQ(query.size(), lanQuerySize);
    ASSERT_TRUE(readLanQuery(query, nonce));
    EXPECT_EQ(nonce, 0xdeadbeefu);

    LanHost read;
    ASSERT_TRUE(readLanAnswer(writeLanAnswer(0xdeadbeefu, answeringHost("Anna")), 0xdeadbeefu, read));
    EXPECT_EQ(read.name, "Anna");
    EXPECT_EQ(read.port, 47360);
    EXPECT_EQ(read.protocol, 1);
    EXPECT_EQ(read.hostId, 0x1234abcdu);
    EXPECT_EQ(read.address, 0u) << "the address is where the answer came from";

    // read still holds "Anna" from the answer before, so an empty name has to overwrite it and not
    // merely be skipped.
    ASSERT_TRUE(readLanAnswer(writeLanAnswer(7, answeringHost("")), 7, read));
    EXPECT_EQ(read.name, "");
}

// The writer does the cutting and cleaning: a name of 200 signs comes back as lanNameLimit signs
// and the datagram still fits the size of a query.
TEST(LanDiscoveryFormat, NamesAreCutAndCleanedAndTheAnswerStaysSmall) {
    LanHost read;
    const std::string longName(200, 'x');
    const std::string answer = writeLanAnswer(1, answeringHost(longName));
    EXPECT_LE(answer.size(), lanQuerySize);
    ASSERT_TRUE(readLanAnswer(answer, 1, read));
    EXPECT_EQ(read.name, std::string(lanNameLimit, 'x'));

    // The newline, the escape code and 0x7f each become one "?", so the length stays 9; the
    // printable "[2J" after the escape code is kept.
    ASSERT_TRUE(readLanAnswer(writeLanAnswer(1, answeringHost("a\nb\x1b[2Jc\x7f")), 1, read));
    EXPECT_EQ(read.name, "a?b?[2Jc?");
    ASSERT_TRUE(readLanAnswer(writeLanAnswer(1, answeringHost("M\x81ller")), 1, read));
    EXPECT_EQ(read.name, "M\x81ller") << "code page 437 letters pass";
}

TEST(LanDiscoveryFormat, RefusesBrokenAnswers) {
    // The byte places used below: magic from 0, version at 4, kind at 5, nonce from 6, port at 14
    // and 15, name length at 18, name from 19. For "Anna" byte 18 is 4, so 3 and 5 both contradict
    // the real length. A change to the layout has to be followed here.
    const std::string good = writeLanAnswer(42, answeringHost("Anna"));
    struct Broken {
        const char* name;
        std::string bytes;
    };
    // Works on a copy, so each row differs from the good answer in a single byte.
    auto with = [&](size_t at, char c) {
        std::string b = good;
        b[at] = c;
        return b;
    };
    // The length byte agrees with the name that follows, so the row tests the limit itself and not
    // a mismatch.
    std::string tooLongName = good.substr(0, 18) + char(lanNameLimit + 1) + std::string(lanNameLimit + 1, 'x');
    std::string zeroPort = good;
    // Both bytes of the port have to be cleared for it to be zero.
    zeroPort[14] = zeroPort[15] = 0;
    const Broken cases[] = {
        {"Empty", ""},
        {"OtherMagic", with(0, 'X')},
        {"OtherVersion", with(4, char(lanDiscoveryVersion + 1))},
        {"AQuery", with(5, 1)},
        {"OtherNonce", with(6, 43)},
        {"CutShort", good.substr(0, good.size() - 1)},
        {"HeaderOnly", good.substr(0, 10)},
        {"TrailingByte", good + "x"},
        {"NameLongerThanSaid", with(18, 3)},
        {"NameShorterThanSaid", with(18, 5)},
        {"NameOverTheLimit", tooLongName},
        {"ControlInName", with(19, '\n')},
        {"ZeroPort", zeroPort},
        {"OverSize", good + std::string(lanQuerySize, 'x')},
    };
    for (const Broken& c : cases) {
        LanHost read;
        EXPECT_FALSE(readLanAnswer(c.bytes, 42, read)) << c.name;
    }
}

TEST(LanDiscoveryFormat, RefusesBrokenQueries) {
    const std::string good = writeLanQuery(9);
    uint32_t nonce = 0;
    // In order: empty, a byte short, a byte too long, an answer in place of a query, another
    // version, another magic, and one changed byte at place 20, which shows that the bytes after
    // the nonce are checked too.
    for (const std::string& bytes : {std::string(), good.substr(0, lanQuerySize - 1), good + '\0',
                                     writeLanAnswer(9, answeringHost("Anna")), std::string("QZLD\002") + good.substr(5),
                                     std::string("QZLX") + good.substr(4), good.substr(0, 20) + 'x' + good.substr(21)})
        EXPECT_FALSE(readLanQuery(bytes, nonce)) << bytes.size();
}

// Hosts are told apart by hostId, not by address: Anna's second answer has another address but the
// same id 1 and is dropped.
TEST(LanDiscoveryHosts, ListsEachHostOnceAndBoundsTheList) {
    std::vector<LanHost> hosts;
    LanHost anna = answeringHost("Anna", 47360, 1);
    anna.address = 0x0a010002u;
    addLanHost(hosts, anna);
    anna.address = 0xc0a80002u;  // the same host answering on its second link
    addLanHost(hosts, anna);
    addLanHost(hosts, answeringHost("Bert", 47400, 2));
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].address, 0x0a010002u) << "the first answer stays";
    EXPECT_EQ(hosts[1].name, "Bert");
    // Offers 97 more hosts with the same name and port but different ids, so none counts as a
    // repeat and the limit alone stops the list.
    for (uint32_t id = 3; id < 100; ++id) addLanHost(hosts, answeringHost("x", 1, id));
    EXPECT_EQ(hosts.size(), lanHostsLimit);
}

}  // namespace
