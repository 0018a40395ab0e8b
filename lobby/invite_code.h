// The invite code a lobby gives a host and the friend types: six signs from
// an alphabet without look-alikes (digits 2 to 9, letters but I, L and O),
// shown as two groups of three, "K7Q-X3M". Typed, case, dashes and spaces
// are ignored and a look-alike is refused, never guessed. In datagrams the
// code travels as its number (the signs read in base 31, the first sign the
// most significant); the game sends the code's check value with its connect,
// so that a host's address alone does not let anyone in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The signs, in the order of their values.
constexpr std::string_view inviteAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr uint32_t inviteSigns = 6;
// How many codes there are: 31 to the 6th; every code's number is below it.
constexpr uint32_t inviteCodeCount = 887503681;

// The code's number as the user sees it, "K7Q-X3M". Called by the game to
// show the host's code; the number must be below inviteCodeCount.
std::string formatInviteCode(uint32_t code);

// Reads a typed code: false if, without case, dashes and spaces, it is not
// exactly six signs of the alphabet. Called by the game on `--join CODE` and
// by the tests.
bool parseInviteCode(std::string_view typed, uint32_t& code);

// Whether a text is meant as an invite code rather than a host's name:
// without dashes and spaces six letters and digits, look-alikes included (so
// that they can be refused as such), and either in the shown form "K7Q-X3M"
// or with letters and digits both (so that a host named "router" or
// "482913" is no code). Called by the game to tell `--join K7Q-X3M` from
// `--join HOST[:PORT]`.
bool looksLikeInviteCode(std::string_view typed);

// A new code, drawn from the kernel's random source (getrandom), never from a
// seeded generator. Called by the lobby for each new registration.
uint32_t newInviteCode();

// The 32-bit check value of a code, sent with the game's connect: distinct
// codes give distinct values. Called by the host and the guest of a race met
// through a lobby.
uint32_t inviteCheckValue(uint32_t code);

// Random bytes from the kernel (getrandom), waiting for none. Called by the
// lobby for its keys and by newInviteCode.
void kernelRandom(void* into, size_t size);
