#include "game/net/RelayCore.h"

#include "game/net/ChunkWriter.h"

#include <algorithm>

using namespace relaymsg;

namespace {

// The game's messages that the relay judges by their sender.
enum GameMessage : uint16_t {
    LobbyCcm = 21, LobbyGame = 22, LobbyKart = 23, LobbyLaps = 24, LobbyName = 25, LobbyTrack = 26,
    LobbyReady = 27, StateRequest = 28, LobbyStart = 29, LobbyLeave = 30,
    KartReady = 31, Unused = 32, Hit = 33, AnimationStart = 34, AnimationEnd = 35, Finish = 36, Pose = 37,
    Spawn = 38,
    // Replicated values: each kart's energy, then each kart's lap state.
    FirstEnergy = 39, FirstLapState = 46, LastValue = kLastGameId,
};

int32_t signedByte(uint8_t byte)
{
    return int8_t(byte);
}

} // namespace

void RelayCore::connect(uint32_t connection, double now)
{
    Connection& c = m_connections[connection];
    c = Connection{};
    c.unjoinedSince = now;
}

int32_t RelayCore::slotOf(uint32_t connection) const
{
    const auto it = m_connections.find(connection);
    return it == m_connections.end() ? -1 : it->second.slot;
}

void RelayCore::sendChunk(uint32_t to, uint16_t nid, const uint8_t* payload, size_t size, RelayOutbox& out)
{
    ChunkWriter writer;
    writer.beginChunk(nid);
    writer.writeBytes(payload, size);
    if (writer.finish())
        out.send(to, writer.data().data(), writer.data().size());
}

void RelayCore::receive(uint32_t connection, const uint8_t* data, size_t size, double now, RelayOutbox& out)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->second.closed)
        return;
    Connection& c = it->second;
    c.heard = c.heard || size > 0;
    c.reader.append(data, size);
    while (!c.closed && c.reader.hasChunk()) {
        if (!handleChunk(connection, c, now, out)) {
            end(connection, c, out);
            break;
        }
    }
    // A length that can never frame a chunk leaves no way to find the next.
    if (!c.closed && c.reader.framingError())
        end(connection, c, out);
    seat(now, out);
}

bool RelayCore::handleChunk(uint32_t id, Connection& c, double now, RelayOutbox& out)
{
    ChunkReader& r = c.reader;
    r.beginRead();
    const uint16_t nid = r.readWord();
    const bool joined = c.slot >= 0;
    switch (nid) {
    case kJoinHost:
    case kJoinGuest:
        r.endRead();
        // A connection joins once; a second join is refused like any other.
        if (joined || c.seeking) {
            refuse(id, c, kRefusedUnspecified, out);
        } else if (nid == kJoinHost) {
            joinHost(id, c, now, out);
        } else {
            joinGuest(id, c, now, out);
        }
        return true;
    case kLeave:
        r.endRead();
        end(id, c, out);
        return true;
    case kIgnored:
        r.readByte();
        break;
    case kResend:
        // Every stored value at once: a request the host could be made to
        // repeat without end is taken at a bounded rate.
        if (joined && (!m_rules.senderChecks || takeRequest(c, now)))
            resend(id, out);
        else if (joined)
            dropped(c, nid, out);
        break;
    case kLock: {
        const uint8_t locked = r.readByte();
        if (joined && !r.overrun() && (!m_rules.senderChecks || c.slot == 0))
            m_locked = locked != 0;
        else if (joined && !r.overrun())
            dropped(c, nid, out);
        break;
    }
    case kBarrier: {
        const uint32_t value = r.readDword();
        if (joined && !r.overrun()) {
            c.waiting = true;
            c.barrierValue = value;
            releaseBarriers(out);
        }
        break;
    }
    default:
        // The protocol's own ids are never passed on, nor anything from a
        // connection outside the game.
        if (nid > kLastProtocolId && nid < chunk::kIdCount && joined) {
            if (!m_rules.senderChecks || entitled(c, nid, now, out))
                forward(id, c, nid, out);
            else
                dropped(c, nid, out);
        }
        break;
    }
    return r.endRead();
}

void RelayCore::joinHost(uint32_t id, Connection& c, double now, RelayOutbox& out)
{
    if (m_slots[0] != kFree) {
        refuse(id, c, kRefusedHostTaken, out);
        return;
    }
    // A new game starts clean, even with guests of an earlier one still
    // connected: they keep their connections but hold no slot any more.
    for (auto& value : m_lastValue)
        std::vector<uint8_t>().swap(value);
    for (int32_t s = 1; s < kSlotCount; ++s) {
        if (m_slots[size_t(s)] == kFree)
            continue;
        Connection& demoted = m_connections[m_slots[size_t(s)]];
        demoted.slot = -1;
        demoted.waiting = false;
        demoted.unjoinedSince = now;
        m_slots[size_t(s)] = kFree;
    }
    m_slots[0] = id;
    c.slot = 0;
    c.joinedAt = now;
    c.entered = false;
    c.requests = m_rules.requestBurst;
    c.requestsAt = now;
    m_locked = false;
    clearLobby();
    const uint8_t slot = 0;
    sendChunk(id, kAccepted, &slot, 1, out);
}

void RelayCore::joinGuest(uint32_t id, Connection& c, double now, RelayOutbox& out)
{
    int32_t slot = -1;
    if (m_slots[0] != kFree && !m_locked) {
        for (int32_t s = 0; s < kSlotCount && slot < 0; ++s)
            if (m_slots[size_t(s)] == kFree)
                slot = s;
    }
    if (slot >= 0) {
        admit(id, c, slot, now, out);
    } else if (m_slots[0] != kFree && !m_locked && placeToWaitFor()) {
        // Connections that join again as soon as they are dropped, and never
        // enter the lobby, would keep real players out: the guest waits
        // (within the client's time for an answer) for one of their places.
        setSeeking(c, true);
        c.seekingSince = now;
    } else {
        refuse(id, c, m_slots[0] == kFree ? kRefusedNoGame : m_locked ? kRefusedLocked : kRefusedFull, out);
    }
}

bool RelayCore::placeToWaitFor() const
{
    if (!m_rules.senderChecks || m_rules.lobbyEntryTimeout <= 0.0)
        return false;
    for (int32_t s = 1; s < kSlotCount; ++s) {
        const auto it = m_connections.find(m_slots[size_t(s)]);
        if (it != m_connections.end() && !it->second.closed && !it->second.entered)
            return true;
    }
    return false;
}

void RelayCore::seat(double now, RelayOutbox& out)
{
    if (m_seeking == 0)
        return;
    const double hold = std::min(m_rules.placeHold, m_rules.lobbyEntryTimeout);
    // Longer than any place is held against a waiting guest: a guest still
    // waiting then is refused.
    const double longestWait = hold + 1.0;
    for (;;) {
        uint32_t next = kFree;
        const Connection* first = nullptr;
        for (const auto& [id, c] : m_connections)
            if (c.seeking && !c.closed && (!first || c.seekingSince < first->seekingSince)) {
                next = id;
                first = &c;
            }
        if (!first)
            return;
        Connection& guest = m_connections[next];
        if (m_slots[0] == kFree || m_locked) {
            setSeeking(guest, false);
            refuse(next, guest, m_slots[0] == kFree ? kRefusedNoGame : kRefusedLocked, out);
            continue;
        }
        int32_t free = -1;
        for (int32_t s = 1; s < kSlotCount && free < 0; ++s)
            if (m_slots[size_t(s)] == kFree)
                free = s;
        if (free < 0) {
            // The place held longest by a player not yet in the lobby, once
            // it has kept it for the hold time; not one whose entry has come
            // and waits to be read.
            Connection* holder = nullptr;
            uint32_t holderId = kFree;
            for (int32_t s = 1; s < kSlotCount; ++s) {
                const auto it = m_connections.find(m_slots[size_t(s)]);
                if (it == m_connections.end() || it->second.closed || it->second.entered ||
                    now - it->second.joinedAt < hold || (m_waiting && m_waiting(it->first)))
                    continue;
                if (!holder || it->second.joinedAt < holder->joinedAt) {
                    holder = &it->second;
                    holderId = it->first;
                }
            }
            if (holder) {
                free = holder->slot;
                out.note("slot " + std::to_string(free) +
                         " never entered the lobby: its place goes to a guest who waits for one");
                end(holderId, *holder, out);
            }
        }
        if (free >= 0) {
            setSeeking(guest, false);
            admit(next, guest, free, now, out);
        } else if (!placeToWaitFor() || now - guest.seekingSince > longestWait) {
            setSeeking(guest, false);
            refuse(next, guest, kRefusedFull, out);
        } else {
            // It waits, and so does everyone who came after it.
            return;
        }
    }
}

void RelayCore::setSeeking(Connection& c, bool seeking)
{
    if (c.seeking != seeking)
        m_seeking += seeking ? 1 : -1;
    c.seeking = seeking;
}

void RelayCore::admit(uint32_t id, Connection& c, int32_t slot, double now, RelayOutbox& out)
{
    m_slots[size_t(slot)] = id;
    c.slot = slot;
    c.joinedAt = now;
    c.entered = false;
    c.requests = m_rules.requestBurst;
    c.requestsAt = now;
    m_lobby[size_t(slot)] = LobbySlot{};
    const uint8_t reply = uint8_t(slot);
    sendChunk(id, kAccepted, &reply, 1, out);
}

void RelayCore::refuse(uint32_t id, Connection& c, uint8_t reason, RelayOutbox& out)
{
    sendChunk(id, kRefused, &reason, 1, out);
    end(id, c, out);
}

void RelayCore::forward(uint32_t id, const Connection& c, uint16_t nid, RelayOutbox& out)
{
    const uint8_t* chunkBytes = c.reader.remaining() - chunk::kHeaderBytes;
    const int32_t payloadSize = c.reader.remainingSize();
    const size_t length = size_t(payloadSize) + chunk::kHeaderBytes;

    m_lastValue[nid].assign(chunkBytes + chunk::kHeaderBytes, chunkBytes + length);
    for (int32_t s = 0; s < kSlotCount; ++s) {
        const uint32_t to = m_slots[size_t(s)];
        if (to != kFree && s != c.slot)
            out.send(to, chunkBytes, length);
    }
}

void RelayCore::resend(uint32_t id, RelayOutbox& out)
{
    for (int32_t nid = 0; nid < chunk::kIdCount; ++nid) {
        const std::vector<uint8_t>& value = m_lastValue[size_t(nid)];
        if (!value.empty())
            sendChunk(id, uint16_t(nid), value.data(), value.size(), out);
    }
    sendChunk(id, kResendDone, nullptr, 0, out);
}

void RelayCore::releaseSlot(Connection& c, RelayOutbox& out)
{
    if (c.slot < 0)
        return;
    const int32_t slot = c.slot;
    // Only the holder frees its slot.
    const auto holder = m_connections.find(m_slots[size_t(slot)]);
    if (holder != m_connections.end() && &holder->second == &c)
        m_slots[size_t(slot)] = kFree;
    c.slot = -1;
    c.waiting = false;
    // Every player takes the place out of its lobby; a race keeps its karts.
    if (!m_racing)
        leaveLobby(slot);
    // Every departure is told, also from an open lobby: a player whose
    // machine vanished cannot say goodbye itself.
    const uint8_t departed = uint8_t(slot);
    for (const uint32_t to : m_slots)
        if (to != kFree)
            sendChunk(to, kLeave, &departed, 1, out);
    releaseBarriers(out);
}

void RelayCore::end(uint32_t id, Connection& c, RelayOutbox& out)
{
    if (c.closed)
        return;
    c.closed = true;
    setSeeking(c, false);
    releaseSlot(c, out);
    out.close(id);
}

void RelayCore::disconnect(uint32_t connection, RelayOutbox& out)
{
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return;
    it->second.closed = true;
    setSeeking(it->second, false);
    releaseSlot(it->second, out);
    m_connections.erase(it);
}

void RelayCore::expire(double now, RelayOutbox& out, const Waiting& waiting)
{
    const bool entryLimit = m_rules.senderChecks && m_rules.lobbyEntryTimeout > 0.0;
    for (auto& [id, c] : m_connections) {
        if (c.closed || waiting(id))
            continue;
        if (c.slot < 0 && !c.seeking && now - c.unjoinedSince >= m_unjoinedTimeout) {
            end(id, c, out);
        } else if (c.slot >= 0 && entryLimit && !c.entered && now - c.joinedAt >= m_rules.lobbyEntryTimeout) {
            // A place that nobody sees in the lobby keeps real players out.
            out.note("slot " + std::to_string(c.slot) + " never entered the lobby: its place is given back");
            end(id, c, out);
        }
    }
    seat(now, out);
}

std::optional<uint32_t> RelayCore::leastNeeded(const Waiting& waiting) const
{
    std::optional<uint32_t> quiet;
    for (const auto& [id, c] : m_connections) {
        if (c.closed || c.slot >= 0 || waiting(id))
            continue;
        if (!c.heard)
            return id;
        if (!quiet)
            quiet = id;
    }
    return quiet;
}

void RelayCore::evict(uint32_t connection, RelayOutbox& out)
{
    const auto it = m_connections.find(connection);
    if (it != m_connections.end() && it->second.slot < 0)
        end(connection, it->second, out);
}

// A barrier is answered once every occupied slot waits with the same value;
// all of them are released together, so none misses the others' answer.
void RelayCore::releaseBarriers(RelayOutbox& out)
{
    bool any = false;
    uint32_t value = 0;
    for (const uint32_t id : m_slots) {
        if (id == kFree)
            continue;
        const Connection& c = m_connections[id];
        if (!c.waiting || (any && c.barrierValue != value))
            return;
        value = c.barrierValue;
        any = true;
    }
    if (!any)
        return;
    uint8_t payload[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    for (const uint32_t id : m_slots) {
        if (id == kFree)
            continue;
        m_connections[id].waiting = false;
        sendChunk(id, kBarrier, payload, 4, out);
    }
}

// --- Who may say what ----------------------------------------------------------

int32_t RelayCore::driverOf(int32_t kart) const
{
    return m_racing && kart >= 0 && kart < kLobbySlots ? m_driver[size_t(kart)] : -1;
}

void RelayCore::leaveLobby(int32_t slot)
{
    LobbySlot& place = m_lobby[size_t(slot)];
    if (place.ready != 2) {
        // As many as the lobby ever remembers.
        if (m_departures.size() >= size_t(lobby::kRememberedDepartures))
            m_departures.erase(m_departures.begin());
        m_departures.push_back({slot, place});
    }
    place = LobbySlot{};
}

void RelayCore::clearLobby()
{
    m_departures.clear();
    m_lobby.fill(LobbySlot{});
    m_driver.fill(-1);
    m_racing = false;
    m_stateAnswers = 0;
    m_answering = false;
}

// A slot's name, kart and ready come from its own player; the host also
// names the computer players (slots no other player holds) and repeats
// every slot while it answers a state request.
bool RelayCore::speaksFor(const Connection& c, int32_t slot) const
{
    if (slot < 0 || slot >= kLobbySlots)
        return false;
    if (slot == c.slot)
        return true;
    if (c.slot != 0)
        return false;
    return m_answering || slot >= kSlotCount || m_slots[size_t(slot)] == kFree;
}

void RelayCore::heardFrom(int32_t slot)
{
    LobbySlot& s = m_lobby[size_t(slot)];
    if (s.ready == 2) {
        s.ready = 0;
        s.playerSince = ++m_players;
    }
}

// The host gives karts to the computer players of its race only as it starts
// it, and only in the places it has no player in: a player holding such a
// place is one whose word the host had not heard when it started. The
// host's race stands; that player leaves, told to everyone before the
// host's word reaches them.
void RelayCore::yieldToHost(int32_t slot, RelayOutbox& out)
{
    if (m_answering || m_racing || slot <= 0 || slot >= kSlotCount || m_slots[size_t(slot)] == kFree)
        return;
    const auto it = m_connections.find(m_slots[size_t(slot)]);
    if (it == m_connections.end())
        return;
    out.note("slot " + std::to_string(slot) + " is no player in the race the host starts: its place goes to a computer");
    end(it->first, it->second, out);
}

// The host counts the players it has heard of, and every machine hears the
// same players in the same order, the host at most later than the others:
// the ones it had not yet heard of are the newest.
void RelayCore::keepHostsPlayers(int32_t humans, RelayOutbox& out)
{
    std::vector<std::pair<uint64_t, uint32_t>> players;
    for (int32_t s = 1; s < kSlotCount; ++s) {
        const auto it = m_connections.find(m_slots[size_t(s)]);
        if (it == m_connections.end() || it->second.closed)
            continue;
        if (m_lobby[size_t(s)].ready == 2) {
            // Nobody counts it as a player: it is in no machine's race.
            out.note("slot " + std::to_string(s) + " is no player in the race the host starts: it goes");
            end(it->first, it->second, out);
        } else {
            players.push_back({m_lobby[size_t(s)].playerSince, it->first});
        }
    }
    std::sort(players.begin(), players.end(), std::greater<>());
    // The host's own place counts among its players.
    int32_t counted = int32_t(players.size()) + 1;
    for (int32_t i = 0; counted > humans && size_t(i) < players.size(); ++i, --counted) {
        Connection& c = m_connections[players[size_t(i)].second];
        out.note("slot " + std::to_string(c.slot) + " is no player in the race the host starts: it goes");
        end(players[size_t(i)].second, c, out);
    }
    // The players the host still counts that left after it last heard of
    // them are the ones that left last: their karts race, and leave the race
    // at once on every machine.
    for (auto it = m_departures.rbegin(); it != m_departures.rend() && counted < humans; ++it) {
        LobbySlot& place = m_lobby[size_t(it->slot)];
        if (m_slots[size_t(it->slot)] != kFree || place.kart != -1 || place.ready != 2)
            continue;
        place = it->place;
        ++counted;
    }
}

bool RelayCore::drives(const Connection& c, int32_t kart) const
{
    return c.slot >= 0 && driverOf(kart) == c.slot;
}

bool RelayCore::takeRequest(Connection& c, double now)
{
    c.requests = std::min(m_rules.requestBurst, c.requests + (now - c.requestsAt) * m_rules.requestsPerSecond);
    c.requestsAt = now;
    if (c.requests < 1.0)
        return false;
    c.requests -= 1.0;
    return true;
}

// Every player packs the race's karts from the lobby in slot order: each
// slot with a kart is the next kart, driven by its player, or by the host
// when no human is in the slot.
void RelayCore::startRace()
{
    m_driver.fill(-1);
    size_t kart = 0;
    for (int32_t slot = 0; slot < kLobbySlots; ++slot) {
        const LobbySlot& s = m_lobby[size_t(slot)];
        if (s.kart < 0)
            continue;
        m_driver[kart++] = s.ready == 2 ? 0 : slot;
    }
    m_racing = true;
}

bool RelayCore::entitled(Connection& c, uint16_t nid, double now, RelayOutbox& out)
{
    const uint8_t* p = c.reader.remaining();
    const int32_t size = c.reader.remainingSize();
    const bool host = c.slot == 0;
    bool ok = false;
    switch (nid) {
    case LobbyGame:
        ok = host && size == 1;
        // The host's answer to a state request begins here.
        if (ok && m_stateAnswers > 0)
            m_answering = true;
        break;
    case LobbyCcm:
    case LobbyLaps:
    case LobbyTrack:
        ok = host && size == 1;
        break;
    case LobbyStart:
        ok = host && size == 1 && !m_racing && signedByte(p[0]) >= 1 && signedByte(p[0]) <= kLobbySlots;
        if (ok) {
            keepHostsPlayers(signedByte(p[0]), out);
            startRace();
        }
        break;
    case LobbyKart: {
        if (size != 2)
            break;
        const int32_t slot = signedByte(p[0]);
        // A kart no player can show is refused by all of them.
        const int32_t kart = signedByte(p[1]);
        if (kart < -1 || (m_kartCount > 0 && kart >= m_kartCount))
            break;
        if (host && kart >= 0)
            yieldToHost(slot, out);
        if (!speaksFor(c, slot))
            break;
        ok = true;
        // The host's answer repeats a guest's place as the host last heard
        // it: the guest's own word, which came here first, stands.
        if (host && slot != 0 && slot < kSlotCount && m_slots[size_t(slot)] != kFree)
            break;
        m_lobby[size_t(slot)].kart = kart;
        if (!host && kart >= 0)
            heardFrom(slot);
        break;
    }
    case LobbyReady: {
        if (size != 2 || p[1] > 2)
            break;
        const int32_t slot = signedByte(p[0]);
        ok = speaksFor(c, slot);
        if (!ok || (host && slot != 0 && slot < kSlotCount && m_slots[size_t(slot)] != kFree))
            break;
        if (p[1] != 2)
            heardFrom(slot);
        m_lobby[size_t(slot)].ready = p[1];
        break;
    }
    case LobbyName: {
        if (size < 1)
            break;
        const int32_t slot = signedByte(p[0]);
        ok = speaksFor(c, slot);
        if (ok && !host)
            heardFrom(slot);
        // The state answer ends with the last slot's name.
        if (ok && host && slot == kLobbySlots - 1 && m_answering) {
            m_answering = false;
            --m_stateAnswers;
        }
        break;
    }
    case StateRequest:
        ok = !host && size == 0 && takeRequest(c, now);
        if (ok)
            m_stateAnswers = std::min(m_stateAnswers + 1, int32_t(m_rules.requestBurst) * kSlotCount);
        break;
    case LobbyLeave:
        ok = size == 1 && signedByte(p[0]) == c.slot;
        if (ok && !m_racing && c.slot > 0)
            leaveLobby(c.slot);
        break;
    case KartReady:
    case Unused:
        ok = size == 1 && drives(c, signedByte(p[0]));
        break;
    case Hit:
        // The machine that sees another machine's kart hit tells that
        // kart's driver, which alone applies it.
        ok = size == 4 && m_racing;
        break;
    case AnimationStart:
        ok = size == 18 && drives(c, signedByte(p[0]));
        break;
    case AnimationEnd:
        ok = size == 6 && drives(c, signedByte(p[0]));
        break;
    case Finish:
        ok = size == 5 && drives(c, signedByte(p[0]));
        break;
    case Pose:
        ok = size == 37 && drives(c, signedByte(p[0]));
        break;
    case Spawn:
        ok = size == 26 && drives(c, signedByte(p[0]));
        break;
    default:
        if (nid >= FirstEnergy && nid <= LastValue)
            ok = size == 4 && drives(c, (nid - FirstEnergy) % (FirstLapState - FirstEnergy));
        break;
    }
    if (ok && nid >= LobbyCcm && nid <= LobbyLeave)
        c.entered = true;
    return ok;
}

void RelayCore::dropped(Connection& c, uint16_t nid, RelayOutbox& out)
{
    if (c.told[nid])
        return;
    c.told[nid] = true;
    out.note("slot " + std::to_string(c.slot) + " may not send message " + std::to_string(nid) +
             ": dropped, and no further word of it");
}
