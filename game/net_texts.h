// Network play's words: everything the host's menu, the guest's window and
// the guest's terminal say of the session, in one place. The session reports
// what happened (net/session.h); these word it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/session.h"

// How the host's guest came in, and its word in the host's menu: "direkt",
// "durch den Router" (a mapped port), "über die Lobby" (its relay). Code page 437.
enum class NetGuestPath : uint8_t { direct, router, lobby };
std::string netGuestPathText(NetGuestPath path);
// The host's lines under the menu: who joined, with the round trip and the
// input delay once known (`shownRoundTrip` < 0: not yet), or where to join
// (the first of `addresses`, the others on a second line) and the code,
// after what happened last; a joined guest's line names the way it came
// (`path`). Code page 437.
std::string netHostNoteText(const NetSession& session, const std::vector<std::string>& addresses,
                            double shownRoundTrip, double delayMillis, NetGuestPath path = NetGuestPath::direct);
// The line a friend types to join: the command, then the join and the code
// whole, on a second line where the command leaves no room. Code page 437.
std::string netJoinLineText(const std::string& command, const std::string& where, const std::string& code);
// The guest's window between races and after a race ended by the session:
// what happened last (German, code page 437); "" for nothing.
std::string netGuestNoticeText(const NetSession& session);
// The guest's status line on its terminal: whom it knocks at or is joined to
// (the host's address), the round trip (`roundTrip` < 0: not yet known),
// waiting between races or racing, a break with the seconds it is still
// held, knocking again; then what happened last. UTF-8, one line.
std::string netGuestStatusText(const NetSession& session, double roundTrip);
// The race's notice while it waits for the other side's keys: "Warte auf
// NAME ...", and how long the session still waits for it (`leftMillis` < 0:
// it is not silent). Code page 437.
std::string netWaitText(const std::string& name, double leftMillis);
// The guest's window once the session with the host has ended: what it may do.
extern const char* const netGuestAgainText;
// The guest's terminal, as its knocking ends otherwise than joined: the whole
// line, "quirlzug: " and the newline included.
std::string netJoinFailedText(const NetEvent& event, const std::string& host, uint16_t port, NetFont here);
// The guest's terminal before it knocks.
extern const char* const netCodeMalformedText;  // the code given is not six to nine digits
extern const char* const netCodeNeedsTerminalText;  // no --code and no terminal to ask on
extern const char* const netCodePromptText;     // the question for the code
