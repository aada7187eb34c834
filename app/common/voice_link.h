#pragma once

// What the recogniser and the workstation's voice server agree on.
namespace voice_link {

// The longest message the server takes from the recogniser: a longer one
// costs the link, so the recogniser never sends one.
constexpr int max_message_bytes = 4096;

// Names, among the recogniser's arguments, the descriptor of the link it
// inherits from the workstation: one end of a socket pair whose other end
// only the voice server holds. No other program can reach the server over
// it, so the link needs no secret, and no place on a port that another
// program could take first.
constexpr const char *link_option = "--link";

} // namespace voice_link
