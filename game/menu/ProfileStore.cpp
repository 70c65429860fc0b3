/*
 * Keeps a fixed set of profile slots in memory and moves them to and from one XML player file.
 * Each slot holds its class, retries and per-class levels and unlocked tracks, and for each player
 * a name, kart, kudos, owned paints and logos, and per-class season records and kart looks. Every
 * accessor finds its data through slotAt, playerAt and recordAt, where slot -1 means the current
 * slot and any index out of range yields null, so getters fall back to defaults and setters do
 * nothing. save prints the slots as XML, scrambles the text and writes it; read clears every slot,
 * reads the file, runs the same scrambling call over it and parses it back. loadOrReset replaces a
 * file that cannot be read or is refused with a fresh empty one.
 */
#include "game/menu/ProfileStore.h"

#include "game/app/ConfigRecords.h"
#include "game/app/XmlText.h"
#include "game/menu/ProfileScrambler.h"
#include "platform/files/PlayerFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

namespace {

// Returned by reference for indices out of range; as namespace-level objects they outlive every
// caller, so the reference stays valid and reads as empty.
const std::string kNoText;
const std::vector<std::string> kNoTracks;

// Indexed by the Look values in both print and parse, so the order must follow Look's enumerators;
// reordering them would write and read looks under the wrong tags.
const char* const kLookTags[] = {"spoiler", "tires", "sideskirts", "engine", "color", "logo"};

// LinkEndChild hands the new element to TinyXML, which owns it and deletes it with the document,
// so no caller frees it.
TiXmlElement* addElement(TiXmlNode* parent, const char* name)
{
    auto* element = new TiXmlElement(name);
    parent->LinkEndChild(element);
    return element;
}

void addText(TiXmlNode* parent, const char* name, const std::string& text)
{
    addElement(parent, name)->LinkEndChild(new TiXmlText(text));
}

// Leaves value untouched when the child is absent, so a missing date or time keeps what the slot
// already had.
void readText(const TiXmlElement* parent, const char* name, std::string& value)
{
    if (const char* text = childText(parent, name))
        value = text;
}

// Appends and never clears, so tracklists met under several elements of one class add up in one
// list; track elements without text are skipped.
void appendTracks(const TiXmlElement* owner, std::vector<std::string>& tracks)
{
    const TiXmlElement* list = owner->FirstChildElement("tracklist");
    for (const TiXmlElement* t = list ? list->FirstChildElement("track") : nullptr; t;
         t = t->NextSiblingElement("track"))
        if (const char* text = t->GetText())
            tracks.push_back(text);
}

// Bounds check used for every class index, whether it comes from a caller or from the file.
bool validClass(int32_t ccm)
{
    return ccm >= 0 && ccm < ProfileStore::kClasses;
}

} // namespace

// -1 marks a race without a rank or time; getTotalTime skips such times and getStartPosition
// treats such a rank as last place.
ProfileStore::ClassRecord::ClassRecord()
{
    for (int race = 0; race < kRaces; ++race) {
        rank[race] = -1;
        time[race] = -1.0f;
    }
}

ProfileStore::ProfileStore() = default;

ProfileStore::ProfileStore(std::string path) : m_path(std::move(path)) {}

// Resolved once and cached: an empty m_path falls back to the player file location for kFileName.
const std::string& ProfileStore::path() const
{
    if (m_resolvedPath.empty())
        m_resolvedPath = m_path.empty() ? playerFilePath(kFileName) : m_path;
    return m_resolvedPath;
}

ProfileStore::Slot* ProfileStore::slotAt(int32_t slot)
{
    // Shares the bounds logic of the const overload; const is only added for the call, since this
    // object is not const.
    return const_cast<Slot*>(static_cast<const ProfileStore*>(this)->slotAt(slot));
}

// Slot -1 picks the current slot, which is what the default slot arguments rely on; any other
// index outside 0 to kSlots - 1 yields null.
const ProfileStore::Slot* ProfileStore::slotAt(int32_t slot) const
{
    if (slot == -1)
        slot = m_currentSlot;
    return slot >= 0 && slot < kSlots ? &m_slots[slot] : nullptr;
}

ProfileStore::Player* ProfileStore::playerAt(int32_t player, int32_t slot)
{
    return const_cast<Player*>(static_cast<const ProfileStore*>(this)->playerAt(player, slot));
}

const ProfileStore::Player* ProfileStore::playerAt(int32_t player, int32_t slot) const
{
    const Slot* s = slotAt(slot);
    // A null slot or a player index out of range gives null, which every getter below turns into
    // its default.
    return s && player >= 0 && player < kPlayers ? &s->players[player] : nullptr;
}

ProfileStore::ClassRecord* ProfileStore::recordAt(int32_t player, int32_t ccm, int32_t slot)
{
    return const_cast<ClassRecord*>(static_cast<const ProfileStore*>(this)->recordAt(player, ccm, slot));
}

const ProfileStore::ClassRecord* ProfileStore::recordAt(int32_t player, int32_t ccm, int32_t slot) const
{
    const Player* p = playerAt(player, slot);
    return p && validClass(ccm) ? &p->classes[ccm] : nullptr;
}

void ProfileStore::setCurrentSlot(int32_t slot)
{
    if (slot >= 0 && slot < kSlots)
        m_currentSlot = slot;
}

uint8_t ProfileStore::isEmpty(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    // A slot index out of range reads as empty (1), and in isGameOver below as not over (0).
    return s ? s->empty : 1;
}

void ProfileStore::setEmpty(uint8_t flag, int32_t slot)
{
    if (Slot* s = slotAt(slot))
        s->empty = flag;
}

uint8_t ProfileStore::isGameOver(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s ? s->gameOver : 0;
}

void ProfileStore::setGameOver(uint8_t flag, int32_t slot)
{
    if (Slot* s = slotAt(slot))
        s->gameOver = flag;
}

int32_t ProfileStore::getCcm(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s ? s->ccm : 0;
}

void ProfileStore::setCcm(int32_t value, int32_t slot)
{
    // The class indexes the per-class records of every reader.
    if (Slot* s = slotAt(slot); s && validClass(value))
        s->ccm = value;
}

int32_t ProfileStore::getRetries(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s ? s->retries : 0;
}

void ProfileStore::setRetries(int32_t value, int32_t slot)
{
    if (Slot* s = slotAt(slot))
        s->retries = value;
}

int32_t ProfileStore::getLevel(int32_t ccm, int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s && validClass(ccm) ? s->level[ccm] : 0;
}

void ProfileStore::setLevel(int32_t ccm, int32_t value, int32_t slot)
{
    if (Slot* s = slotAt(slot); s && validClass(ccm))
        s->level[ccm] = value;
}

const std::string& ProfileStore::getName(int32_t player, int32_t slot) const
{
    const Player* p = playerAt(player, slot);
    return p ? p->name : kNoText;
}

void ProfileStore::setName(int32_t player, const std::string& name, int32_t slot)
{
    if (Player* p = playerAt(player, slot))
        p->name = name;
}

const std::string& ProfileStore::getKart(int32_t player, int32_t slot) const
{
    const Player* p = playerAt(player, slot);
    return p ? p->kart : kNoText;
}

void ProfileStore::setKart(int32_t player, const std::string& kart, int32_t slot)
{
    if (Player* p = playerAt(player, slot))
        p->kart = kart;
}

int32_t ProfileStore::getKudos(int32_t player, int32_t slot) const
{
    const Player* p = playerAt(player, slot);
    // Negative kudos read as 0, matching setKudos, which clamps them on the way in; parse stores
    // the file's value as written.
    return p && p->kudos > 0 ? p->kudos : 0;
}

void ProfileStore::setKudos(int32_t player, int32_t value, int32_t slot)
{
    if (Player* p = playerAt(player, slot))
        p->kudos = value < 0 ? 0 : value;
}

int32_t ProfileStore::getSeasonPoints(int32_t player, int32_t ccm, int32_t slot) const
{
    const ClassRecord* r = recordAt(player, ccm, slot);
    return r ? r->seasonPoints : 0;
}

void ProfileStore::setSeasonPoints(int32_t player, int32_t ccm, int32_t value, int32_t slot)
{
    if (ClassRecord* r = recordAt(player, ccm, slot))
        r->seasonPoints = value;
}

// Counts the other players with strictly more season points in the class, so 0 is the leader and
// ties share a place: with points 10, 20, 20 and 5 for players 0 to 3, player 0 gets 2 and players
// 1 and 2 both get 0.
int32_t ProfileStore::getSeasonPosition(int32_t player, int32_t ccm, int32_t slot) const
{
    const ClassRecord* own = recordAt(player, ccm, slot);
    if (!own)
        return 0;
    int32_t ahead = 0;
    // recordAt cannot yield null for other: finding own proves the slot and class valid, and other
    // stays within 0 to kPlayers - 1.
    for (int32_t other = 0; other < kPlayers; ++other)
        if (other != player && recordAt(other, ccm, slot)->seasonPoints > own->seasonPoints)
            ++ahead;
    return ahead;
}

int32_t ProfileStore::getRank(int32_t player, int32_t ccm, int32_t race, int32_t slot) const
{
    const ClassRecord* r = recordAt(player, ccm, slot);
    return r && race >= 0 && race < kRaces ? r->rank[race] : -1;
}

void ProfileStore::setRank(int32_t player, int32_t ccm, int32_t race, int32_t value, int32_t slot)
{
    if (ClassRecord* r = recordAt(player, ccm, slot); r && race >= 0 && race < kRaces)
        r->rank[race] = value;
}

float ProfileStore::getTime(int32_t player, int32_t ccm, int32_t race, int32_t slot) const
{
    const ClassRecord* r = recordAt(player, ccm, slot);
    return r && race >= 0 && race < kRaces ? r->time[race] : -1.0f;
}

void ProfileStore::setTime(int32_t player, int32_t ccm, int32_t race, float value, int32_t slot)
{
    if (ClassRecord* r = recordAt(player, ccm, slot); r && race >= 0 && race < kRaces)
        r->time[race] = value;
}

float ProfileStore::getTotalTime(int32_t player, int32_t ccm, int32_t slot) const
{
    const ClassRecord* r = recordAt(player, ccm, slot);
    float total = 0.0f;
    // Races still at -1 are left out, so times 60, -1 and 55 sum to 115; an invalid index gives 0.
    for (int race = 0; r && race < kRaces; ++race)
        if (r->time[race] != -1.0f)
            total += r->time[race];
    return total;
}

int32_t ProfileStore::getStartPosition(int32_t player, int32_t ccm, int32_t race, int32_t slot) const
{
    // In the first race the grid follows the player index, 6 - player clamped to 0..6: player 0
    // starts at 6, player 2 at 4, and any index above 6 at 0.
    if (race == 0)
        return 6 - player < 0 ? 0 : 6 - player > 6 ? 6 : 6 - player;
    // A player without a rank in the race before (-1) starts like the last
    // one; a rank from a damaged file must not put the kart beside the grid.
    int32_t rank = getRank(player, ccm, race - 1, slot);
    if (rank < 0 || rank > kPlayers - 1)
        rank = kPlayers - 1;
    // The winner of the race before (rank 0) gets kPlayers - 1 and the last rank gets 0.
    return kPlayers - 1 - rank;
}

int32_t ProfileStore::getLook(Look look, int32_t player, int32_t ccm, int32_t slot) const
{
    const ClassRecord* r = recordAt(player, ccm, slot);
    return r ? r->look[look] : 0;
}

// The value goes into every class record of the player, so looks read per class stay equal across
// classes; the setters below ignore their class argument.
void ProfileStore::setLook(Look look, int32_t player, int32_t value, int32_t slot)
{
    if (Player* p = playerAt(player, slot))
        for (ClassRecord& record : p->classes)
            record.look[look] = value;
}

int32_t ProfileStore::getSpoiler(int32_t player, int32_t ccm, int32_t slot) const { return getLook(LookSpoiler, player, ccm, slot); }
int32_t ProfileStore::getTires(int32_t player, int32_t ccm, int32_t slot) const { return getLook(LookTires, player, ccm, slot); }
int32_t ProfileStore::getSideskirts(int32_t player, int32_t ccm, int32_t slot) const { return getLook(LookSideskirts, player, ccm, slot); }
int32_t ProfileStore::getEngine(int32_t player, int32_t ccm, int32_t slot) const { return getLook(LookEngine, player, ccm, slot); }
int32_t ProfileStore::getColor(int32_t player, int32_t ccm, int32_t slot) const { return getLook(LookColor, player, ccm, slot); }
int32_t ProfileStore::getLogo(int32_t player, int32_t ccm, int32_t slot) const { return getLook(LookLogo, player, ccm, slot); }
void ProfileStore::setSpoiler(int32_t player, int32_t, int32_t value, int32_t slot) { setLook(LookSpoiler, player, value, slot); }
void ProfileStore::setTires(int32_t player, int32_t, int32_t value, int32_t slot) { setLook(LookTires, player, value, slot); }
void ProfileStore::setSideskirts(int32_t player, int32_t, int32_t value, int32_t slot) { setLook(LookSideskirts, player, value, slot); }
void ProfileStore::setEngine(int32_t player, int32_t, int32_t value, int32_t slot) { setLook(LookEngine, player, value, slot); }

namespace {

// Paints are 0-6, logos 1-7 (0 is none); other values own nothing.
constexpr uint32_t kColorBits = 0x7Fu;
constexpr uint32_t kLogoBits = 0xFEu;

// Values outside 0..31 give 0 before any shift, since shifting a 32-bit value by 32 or more is
// undefined; the mask then drops values the kind does not hold, so logo 0 gives 0.
uint32_t lookBit(int32_t value, uint32_t valid)
{
    return value >= 0 && value < 32 ? (1u << value) & valid : 0u;
}

} // namespace

void ProfileStore::setColor(int32_t player, int32_t, int32_t value, int32_t slot)
{
    // Before the new value replaces the old one, every paint the player wears in any class and the
    // new paint are added to ownedColors, so a paint once worn stays owned: wearing 3 and choosing
    // 5 sets bits 3 and 5 (0x28).
    if (Player* p = playerAt(player, slot))
        for (const ClassRecord& record : p->classes)
            p->ownedColors |= lookBit(record.look[LookColor], kColorBits) | lookBit(value, kColorBits);
    setLook(LookColor, player, value, slot);
}

void ProfileStore::setLogo(int32_t player, int32_t, int32_t value, int32_t slot)
{
    // Same as setColor for logos; logo 0 adds no bit, since kLogoBits leaves bit 0 out.
    if (Player* p = playerAt(player, slot))
        for (const ClassRecord& record : p->classes)
            p->ownedLogos |= lookBit(record.look[LookLogo], kLogoBits) | lookBit(value, kLogoBits);
    setLook(LookLogo, player, value, slot);
}

bool ProfileStore::ownsColor(int32_t player, int32_t ccm, int32_t color, int32_t slot) const
{
    const Player* p = playerAt(player, slot);
    const uint32_t bit = lookBit(color, kColorBits);
    // An invalid colour is never owned; a valid one is owned if its bit is set or if the kart
    // wears it in that class, which covers files without an owned element.
    return p && bit && ((p->ownedColors & bit) || getColor(player, ccm, slot) == color);
}

bool ProfileStore::ownsLogo(int32_t player, int32_t ccm, int32_t logo, int32_t slot) const
{
    const Player* p = playerAt(player, slot);
    const uint32_t bit = lookBit(logo, kLogoBits);
    return p && bit && ((p->ownedLogos & bit) || getLogo(player, ccm, slot) == logo);
}

const std::string& ProfileStore::getCreationDate(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s ? s->creationDate : kNoText;
}

const std::string& ProfileStore::getCreationTime(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s ? s->creationTime : kNoText;
}

const std::string& ProfileStore::getLastUsedDate(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s ? s->lastUsedDate : kNoText;
}

const std::string& ProfileStore::getLastUsedTime(int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s ? s->lastUsedTime : kNoText;
}

void ProfileStore::stampCreation(int32_t slot)
{
    Slot* s = slotAt(slot);
    if (!s)
        return;
    std::time_t now = std::time(nullptr);
    std::tm utc {};
    // gmtime_r is the POSIX reentrant form and fills utc without a shared static buffer; the stamp
    // is in UTC, not local time.
    gmtime_r(&now, &utc);
    char date[32];
    char time[16];
    // Dates are written as zero-padded year-month-day and times as hours:minutes.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    std::snprintf(time, sizeof time, "%02d:%02d", utc.tm_hour, utc.tm_min);
    s->creationDate = date;
    s->creationTime = time;
}

const std::vector<std::string>& ProfileStore::getTracks(int32_t ccm, int32_t slot) const
{
    const Slot* s = slotAt(slot);
    return s && validClass(ccm) ? s->tracks[ccm] : kNoTracks;
}

void ProfileStore::unlockTrack(int32_t ccm, const std::string& track, int32_t slot)
{
    Slot* s = slotAt(slot);
    if (!s || !validClass(ccm))
        return;
    // A track already in the list is not added twice; the scan is linear over that class's list.
    for (const std::string& name : s->tracks[ccm])
        if (name == track)
            return;
    s->tracks[ccm].push_back(track);
}

void ProfileStore::resetSlot(int32_t slot)
{
    Slot* s = slotAt(slot);
    if (!s)
        return;
    *s = Slot();
    // After a default Slot has cleared every field, the slot is marked free.
    s->empty = 1;
}

void ProfileStore::resetClass(int32_t ccm, int32_t slot)
{
    Slot* s = slotAt(slot);
    if (!s || !validClass(ccm))
        return;
    // Only the class's progress is cleared: level, unlocked tracks, season points, ranks and
    // times. Names, karts, kudos, owned items and looks stay.
    s->level[ccm] = 0;
    s->tracks[ccm].clear();
    for (Player& player : s->players) {
        ClassRecord& record = player.classes[ccm];
        // A freshly built ClassRecord supplies the -1 ranks and times, so the per-race defaults
        // are defined only in its constructor.
        const ClassRecord fresh;
        record.seasonPoints = 0;
        std::memcpy(record.rank, fresh.rank, sizeof record.rank);
        std::memcpy(record.time, fresh.time, sizeof record.time);
    }
}

void ProfileStore::resetAll()
{
    // The current slot goes back to 0 along with the slots, so later calls with the default slot
    // argument reach slot 0.
    m_currentSlot = 0;
    for (int32_t slot = 0; slot < kSlots; ++slot)
        resetSlot(slot);
}

void ProfileStore::buyOpponentUpgrades(const UpgradeTable& upgrades, int32_t slot)
{
    Slot* s = slotAt(slot);
    if (!s)
        return;
    // Levels are judged on the slot's current class, but setLook writes each new level into all
    // classes of the player.
    const int32_t ccm = s->ccm;
    struct Kind {
        Look look;
        const std::vector<UpgradeInfo>* list;
    } const kinds[] = {
        {LookEngine, &upgrades.engine},
        {LookSpoiler, &upgrades.spoiler},
        {LookSideskirts, &upgrades.sideskirts},
        {LookTires, &upgrades.tires},
    };
    // Index 0 is left out; only players from index 1 on spend kudos here.
    for (int32_t player = 1; player < kPlayers; ++player) {
        Player& p = s->players[player];
        int32_t kudos = p.kudos;
        bool bought = true;
        // Passes repeat until one buys nothing, and each pass buys at most one level per kind, in
        // the order engine, spoiler, sideskirts, tires. With 100 kudos and next levels costing
        // engine 40, spoiler 70, sideskirts 30 and tires 50, the first pass buys engine (60 left)
        // and sideskirts (30 left), and the next pass goes on with the prices of the levels after
        // those.
        while (bought) {
            bought = false;
            for (const Kind& kind : kinds) {
                const int32_t level = p.classes[ccm].look[kind.look];
                // Level 4 is the top, so no level above it is bought.
                if (level >= 4)
                    continue;
                // A level the table does not sell cannot be bought.
                const UpgradeInfo* next = UpgradeTable::at(*kind.list, level + 1);
                if (!next || kudos < next->price)
                    continue;
                kudos -= next->price;
                setLook(kind.look, player, level + 1, slot);
                bought = true;
            }
            // The remaining kudos are written back after every pass.
            p.kudos = kudos;
        }
    }
}

// Builds the XML text of every slot that is not empty; the slot index is written so that parse
// puts each profile back in the same slot.
std::string ProfileStore::print() const
{
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* root = addElement(&doc, "profiles");
    root->SetAttribute("version", "1.0");
    for (int32_t index = 0; index < kSlots; ++index) {
        const Slot& s = m_slots[index];
        if (s.empty)
            continue;
        TiXmlElement* profile = addElement(root, "profile");
        profile->SetAttribute("slot", index);
        profile->SetAttribute("ccm", s.ccm);
        profile->SetAttribute("gameover", s.gameOver ? 1 : 0);
        profile->SetAttribute("retries", s.retries);
        for (const Player& p : s.players) {
            TiXmlElement* player = addElement(profile, "player");
            player->SetAttribute("name", p.name);
            player->SetAttribute("kart", p.kart);
            player->SetAttribute("kudos", p.kudos);
            for (int32_t c = 0; c < kClasses; ++c) {
                const ClassRecord& r = p.classes[c];
                TiXmlElement* ccm = addElement(player, "ccm");
                ccm->SetAttribute("class", c);
                // The class level belongs to the slot, so the same value is repeated under each
                // player's class element; parse keeps the last one it reads.
                ccm->SetAttribute("level", s.level[c]);
                ccm->SetAttribute("seasonpoints", r.seasonPoints);
                TiXmlElement* rankings = addElement(ccm, "rankings");
                for (int race = 0; race < kRaces; ++race) {
                    TiXmlElement* e = addElement(rankings, "race");
                    e->SetAttribute("rank", r.rank[race]);
                    char time[64];
                    // %f keeps six decimals, so a time reads back close to the float written, not
                    // always bit for bit equal.
                    std::snprintf(time, sizeof time, "%f", double(r.time[race]));
                    e->SetAttribute("time", time);
                }
                TiXmlElement* looks = addElement(ccm, "upgrades");
                for (Look look : {LookColor, LookLogo, LookEngine, LookSpoiler, LookSideskirts, LookTires})
                    addText(looks, kLookTags[look], std::to_string(r.look[look]));
            }
            // What the player owns besides what the kart wears, as bit sets;
            // a reader that does not know the element passes it by.
            TiXmlElement* owned = addElement(player, "owned");
            owned->SetAttribute("colors", int(p.ownedColors & kColorBits));
            owned->SetAttribute("logos", int(p.ownedLogos & kLogoBits));
        }
        // Unlocked tracks sit under class elements of the profile, apart from the per-player class
        // elements.
        for (int32_t c = 0; c < kClasses; ++c) {
            TiXmlElement* ccm = addElement(profile, "ccm");
            ccm->SetAttribute("class", c);
            TiXmlElement* list = addElement(ccm, "tracklist");
            for (const std::string& track : s.tracks[c])
                addText(list, "track", track);
        }
        TiXmlElement* creation = addElement(profile, "creation");
        addText(creation, "date", s.creationDate);
        addText(creation, "time", s.creationTime);
        TiXmlElement* lastUsed = addElement(profile, "lastused");
        addText(lastUsed, "date", s.lastUsedDate);
        addText(lastUsed, "time", s.lastUsedTime);
    }
    std::ostringstream out;
    // TinyXML's stream output writes the whole document, declaration included, as the file text.
    out << doc;
    return out.str();
}

// Fills slots from the text without clearing them first, which read does beforehand; it returns
// false at the first malformed part, leaving the slots parsed before that point filled.
bool ProfileStore::parse(const std::string& text)
{
    TiXmlDocument doc;
    if (!parseXmlText(doc, text))
        return false;
    const TiXmlElement* root = doc.FirstChildElement("profiles");
    if (!root)
        return false;
    // A missing version is accepted; any version other than 1.0 refuses the whole file.
    if (const char* version = root->Attribute("version"); version && std::strcmp(version, "1.0") != 0)
        return false;
    for (const TiXmlElement* profile = root->FirstChildElement("profile"); profile;
         profile = profile->NextSiblingElement("profile")) {
        int32_t index = 0, gameOver = 0, ccm = 0, retries = 0;
        // The four profile attributes are required: if queryInt fails on any of them, the file is
        // refused.
        if (!queryInt(profile, "slot", index) || !queryInt(profile, "gameover", gameOver) ||
            !queryInt(profile, "ccm", ccm) || !queryInt(profile, "retries", retries))
            return false;
        // The store holds five slots and three classes; anything else is a
        // damaged file.
        if (index < 0 || index >= kSlots || !validClass(ccm))
            return false;
        Slot& s = m_slots[index];
        s.gameOver = gameOver != 0;
        s.ccm = ccm;
        s.retries = retries;

        int32_t position = 0;
        // Player elements fill positions in document order, and any past kPlayers are ignored.
        for (const TiXmlElement* player = profile->FirstChildElement("player"); player && position < kPlayers;
             player = player->NextSiblingElement("player"), ++position) {
            Player& p = s.players[position];
            if (const char* name = player->Attribute("name"))
                p.name = name;
            if (const char* kart = player->Attribute("kart"))
                p.kart = kart;
            // Kudos are set to 0 before the query, so 0 stands unless queryInt writes a value;
            // negatives are stored as read.
            p.kudos = 0;
            queryInt(player, "kudos", p.kudos);
            for (const TiXmlElement* e = player->FirstChildElement("ccm"); e; e = e->NextSiblingElement("ccm")) {
                int32_t c = 0;
                queryInt(e, "class", c);
                if (!validClass(c))
                    return false;
                ClassRecord& r = p.classes[c];
                // Each value is set to its default before its query, so the default stands unless
                // queryInt writes one.
                s.level[c] = 0;
                queryInt(e, "level", s.level[c]);
                r.seasonPoints = 0;
                queryInt(e, "seasonpoints", r.seasonPoints);
                appendTracks(e, s.tracks[c]);
                const TiXmlElement* rankings = e->FirstChildElement("rankings");
                int race = 0;
                // Race elements fill races in document order, and any past kRaces are ignored.
                for (const TiXmlElement* rc = rankings ? rankings->FirstChildElement("race") : nullptr;
                     rc && race < kRaces; rc = rc->NextSiblingElement("race"), ++race) {
                    r.rank[race] = -1;
                    queryInt(rc, "rank", r.rank[race]);
                    double time = -1.0;
                    queryDouble(rc, "time", time);
                    // A time that is no number would poison every sum and sort.
                    r.time[race] = std::isfinite(time) ? toFloat(time) : -1.0f;
                }
                const TiXmlElement* looks = e->FirstChildElement("upgrades");
                // Look values go through textToInt; tags that are absent keep the record's current
                // value.
                for (int look = 0; looks && look < LookCount; ++look)
                    if (const char* value = childText(looks, kLookTags[look]))
                        r.look[look] = textToInt(value);
            }
            // A file from before paints and logos were kept owns what the
            // kart wears.
            if (const TiXmlElement* owned = player->FirstChildElement("owned")) {
                int32_t colors = 0, logos = 0;
                queryInt(owned, "colors", colors);
                queryInt(owned, "logos", logos);
                // Only bits the kinds hold are kept, so colors 255 loads as 0x7F.
                p.ownedColors = uint32_t(colors) & kColorBits;
                p.ownedLogos = uint32_t(logos) & kLogoBits;
            }
        }
        // Tracklists under the profile's class elements join those read under the players' class
        // elements.
        for (const TiXmlElement* e = profile->FirstChildElement("ccm"); e; e = e->NextSiblingElement("ccm")) {
            int32_t c = 0;
            queryInt(e, "class", c);
            if (!validClass(c))
                return false;
            appendTracks(e, s.tracks[c]);
        }
        const TiXmlElement* creation = profile->FirstChildElement("creation");
        readText(creation, "date", s.creationDate);
        readText(creation, "time", s.creationTime);
        const TiXmlElement* lastUsed = profile->FirstChildElement("lastused");
        readText(lastUsed, "date", s.lastUsedDate);
        readText(lastUsed, "time", s.lastUsedTime);
        // The slot counts as used only once its whole profile has been read.
        s.empty = 0;
    }
    return true;
}

bool ProfileStore::save() const
{
    // The printed text is scrambled in place with kProfileKey before m_file writes it.
    std::string text = print();
    scrambleProfileText(reinterpret_cast<uint8_t*>(text.data()), text.size(), kProfileKey);
    return m_file.save(kFileName, path(), text);
}

FileRead ProfileStore::read(bool& accepted, std::string& why)
{
    // Every slot is cleared first, so slots the file does not name stay empty and nothing from
    // earlier contents survives a failed read.
    resetAll();
    accepted = false;
    std::string bytes;
    // Reads at most kMaxFileBytes; any outcome other than Read is passed back with accepted still
    // false.
    const FileRead result = readFile(path(), bytes, kMaxFileBytes, &why);
    if (result != FileRead::Read)
        return result;
    // Runs the same call and key that save uses over the bytes before they are parsed.
    scrambleProfileText(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), kProfileKey);
    // The text ends at the first zero byte.
    bytes.resize(std::strlen(bytes.c_str()));
    // A file with no zero byte keeps its full length, because std::string always ends c_str() with
    // one.
    accepted = parse(bytes);
    return result;
}

bool ProfileStore::load()
{
    bool accepted = false;
    std::string why;
    // True only when the file was read and parse accepted it.
    return read(accepted, why) == FileRead::Read && accepted;
}

bool ProfileStore::loadOrReset()
{
    bool accepted = false;
    std::string why;
    const FileRead result = read(accepted, why);
    if (result == FileRead::Read && accepted)
        return true;
    // Any failure, whether the file is missing, cannot be read or is refused by parse, is
    // reported; then the store is cleared and written out, so the next start finds an empty
    // profile file, and the call still returns false.
    m_file.refused(kFileName, path(), result, why);
    resetAll();
    save();
    setCurrentSlot(0);
    return false;
}
