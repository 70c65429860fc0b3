/*
 * Builds a RelayConfig from its defaults and the environment: a variable that is set and reads in
 * full as a valid value replaces its default, and anything else leaves the default standing.
 */
#include "game/net/RelayConfig.h"

#include <cstdlib>

namespace {

// A number of seconds from the environment, kept when it is not one.
void readSeconds(const char* name, double& seconds)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Text must parse to its end and lie above 0 and at most 3600: "2.5" gives 2.5, while "2s" or
    // "0" keep the default.
    if (*end == '\0' && value > 0.0 && value <= 3600.0)
        seconds = value;
}

} // namespace

RelayConfig RelayConfig::fromEnvironment()
{
    RelayConfig config;
    if (const char* address = std::getenv("VORLUND_RELAY_ADDRESS"))
        config.address = address;
    if (const char* port = std::getenv("VORLUND_RELAY_PORT"); port && *port) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(port, &end, 10);
        // "70000" or "80x" keep port 12726.
        if (*end == '\0' && value <= 65535)
            config.port = uint16_t(value);
    }
    readSeconds("VORLUND_RELAY_ENTRY_TIME", config.lobbyEntryTimeout);
    readSeconds("VORLUND_RELAY_PLACE_HOLD", config.placeHold);
    return config;
}
