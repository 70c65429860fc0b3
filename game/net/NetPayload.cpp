/*
 * Bounds-checked little-endian reads of a received payload, plus a refusal log that records each
 * dropped message as the last error and prints only the first refusal for each id.
 */
#include "game/net/NetPayload.h"
#include "game/net/ChunkReader.h"
#include "engine/core/base/Report.h"
#include "platform/memory/LittleEndian.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Message ids are below 2000; a larger one is logged under the last.
constexpr int32_t kIds = chunk::kIdCount;
std::atomic<bool> g_logged[kIds];

} // namespace

void refuseReceived(int32_t id, const std::string& why)
{
    reportError(why.c_str());
    // Ids outside 0 to kIds-1, negative or too large, all share the last slot, so together they
    // are printed once.
    const int32_t slot = id >= 0 && id < kIds ? id : kIds - 1;
    // exchange returns the earlier flag, so only the first refusal for a slot prints, even when
    // two threads refuse at once.
    if (!g_logged[slot].exchange(true))
        std::fprintf(stderr, "from another machine: %s (no more is logged of message %d)\n", why.c_str(), int(id));
}

void refuseReceived(int32_t id, const char* message, const std::string& why)
{
    refuseReceived(id, std::string(message) + " refused: " + why);
}

bool NetPayload::take(int32_t count)
{
    // Written as count > size - pos, so no sum can overflow. Once a read fails, every later read
    // fails too and returns 0 without moving the position.
    if (!m_good || count > m_size - m_pos) {
        m_good = false;
        return false;
    }
    return true;
}

uint8_t NetPayload::readByte()
{
    return take(1) ? m_data[m_pos++] : 0;
}

uint16_t NetPayload::readWord()
{
    if (!take(2))
        return 0;
    const uint8_t* p = m_data + m_pos;
    m_pos += 2;
    return readLe16(p);
}

uint32_t NetPayload::readDword()
{
    if (!take(4))
        return 0;
    const uint8_t* p = m_data + m_pos;
    m_pos += 4;
    return readLe32(p);
}

float NetPayload::readFloat()
{
    const uint32_t bits = readDword();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // NaN and infinity make the payload bad, just as a short read does.
    if (!std::isfinite(value)) {
        m_good = false;
        return 0.0f;
    }
    return value;
}
