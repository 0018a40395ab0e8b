// Finding the host to join on the local network, and asking which one when
// there are several.
#include "game/lan_join.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "net/lan_discovery.h"
#include "net/net_messages.h"
#include "net/port_mapping.h"
#include "platform/texts.h"

namespace {

// At most this many answers that are not a host's number before giving up.
constexpr int choiceTries = 5;

// A name from the network as the terminal may show it: printable ASCII only.
std::string shownName(const std::string& name) {
    std::string shown;
    for (const char c : name) shown += c >= 0x20 && c < 0x7f ? c : '?';
    return shown.empty() ? "?" : shown;
}

std::string where(const LanHost& h) { return ipv4Text(h.address) + ":" + std::to_string(h.port); }

std::string hostLine(const LanHost& h) {
    std::string line = shownName(h.name) + "  " + where(h);
    if (h.protocol != netProtocolVersion)
        line += "  " + filled(tr("(Protokoll %s, hier %s)"), {std::to_string(h.protocol), std::to_string(netProtocolVersion)});
    return line;
}

void say(const std::string& line) { std::fprintf(stderr, "quirlzug: %s\n", line.c_str()); }

[[noreturn]] void giveUp(const std::string& line, int status) {
    say(line);
    std::exit(status);
}

// The number typed for one of `count` hosts, 0 for none (an empty line, the end of the input).
size_t askWhich(size_t count) {
    for (int tries = 0; tries < choiceTries; ++tries) {
        std::fputs(filled(tr("Welcher? (1 bis %s, Enter: keiner) "), {std::to_string(count)}).c_str(), stderr);
        std::string line;
        if (!std::getline(std::cin, line)) return 0;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) return 0;
        if (line.size() <= 2 && line.find_first_not_of("0123456789") == std::string::npos) {
            const size_t chosen = size_t(std::stoul(line));
            if (chosen >= 1 && chosen <= count) return chosen;
        }
    }
    return 0;
}

}  // namespace

void findHostOnLan(std::string& host, uint16_t& port) {
    const std::vector<LanHost> hosts = findLanHosts();
    if (hosts.empty())
        giveUp(filled(tr("kein Gastgeber im lokalen Netz gefunden (quirlzug --host dort, UDP-Port %s offen?)"),
                      {std::to_string(lanDiscoveryPort)}),
               1);
    size_t chosen = 1;
    if (hosts.size() > 1) {
        say(filled(tr("%s Gastgeber im lokalen Netz gefunden:"), {std::to_string(hosts.size())}));
        for (size_t i = 0; i < hosts.size(); ++i)
            std::fprintf(stderr, "  %zu  %s\n", i + 1, hostLine(hosts[i]).c_str());
        if (isatty(STDIN_FILENO) == 0)
            giveUp(tr("ohne Terminal lässt sich keiner wählen: --join HOST[:PORT] nennt einen"), 2);
        chosen = askWhich(hosts.size());
        if (chosen == 0) giveUp(tr("kein Gastgeber gewählt"), 1);
    } else {
        say(filled(tr("Gastgeber im lokalen Netz gefunden: %s"), {hostLine(hosts.front())}));
    }
    host = ipv4Text(hosts[chosen - 1].address);
    port = hosts[chosen - 1].port;
}
