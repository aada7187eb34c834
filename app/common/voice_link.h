#pragma once

// What the recogniser and the workstation's voice server agree on.
namespace voice_link {

// The longest message the server takes from the recogniser: a longer one
// costs the connection, so the recogniser never sends one.
constexpr int max_message_bytes = 4096;

// Names the secret that the workstation gives the recogniser it starts; the
// server hears only a connection whose first message presents it, as
// {"token" : "<secret>"}.
constexpr const char *token_variable = "ORVANTA_RECOGNIZER_TOKEN";

} // namespace voice_link
