#pragma once
#include <cstdint>
#include <string>

// Where the relay listens and clients connect. The game listens on all
// interfaces on port 12726; VORLUND_RELAY_ADDRESS and VORLUND_RELAY_PORT
// override both (tests and several copies on one machine use them),
// VORLUND_RELAY_ENTRY_TIME the seconds a player may take to enter the lobby,
// and VORLUND_RELAY_PLACE_HOLD the seconds it keeps its place meanwhile
// against a player who waits for one.
struct RelayConfig {
    static constexpr uint16_t kDefaultPort = 12726;

    std::string address; // dotted IPv4; empty means all interfaces
    uint16_t port = kDefaultPort;
    size_t maxConnections = 32;
    double unjoinedTimeout = 3.0;  // seconds a connection may hold no slot
    double stallTimeout = 10.0;    // seconds a client may take nothing it is sent
    size_t queueLimit = 1 << 20;   // bytes queued for a client from which it is full
    // The game's rules on who may say what (a plain relay forwards every
    // message from every player): a slot speaks only for itself, the host
    // for the game, a kart's driver for its kart. Off only to measure what
    // they cost.
    bool senderChecks = true;
    // Seconds a player may hold a place without entering the lobby.
    double lobbyEntryTimeout = 5.0;
    // Seconds it keeps the place against a player who joins when every
    // place is taken: then the place goes to the one who waits.
    double placeHold = 2.0;

    static RelayConfig fromEnvironment();
};
