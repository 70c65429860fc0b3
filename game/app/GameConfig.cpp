/*
 * Loads the game's XML configuration, whose root element is "vrl9", from the data stream into a
 * GameConfig and answers lookups on it. loadConfig clears every list, the upgrade table and the
 * global tuning values, then hands the root to the nested Reader. The Reader fills tuning,
 * upgrades, levels, karts, the single-race and last-man-standing track lists and the per-class
 * career lists, in that order. A level or kart is added only when its files exist in the stream,
 * and a named one that is not added is listed in m_missing unless its name is a duplicate. Bad
 * values go to m_reports, and only a file that cannot be read, parsed or found sets m_error; the
 * other methods search or index the lists, and kartStatRatios scales a kart's stats against the
 * best kart and the upgrades.
 */
#include "game/app/GameConfig.h"

#include "engine/core/io/Stream.h"
#include "game/app/TuningValues.h"
#include "game/app/XmlText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kMaxLanes = 99; // path files are numbered with two digits
constexpr int32_t kMaxLaps = 99;
// π/180: steer angles are written in degrees and stored in radians.
constexpr double kDegreesToRadians = 0.017453292519943295;

// A career race's game kind is its index here, 0 for "singlerace" up to 3 for "lastmanstanding".
const char* const kGameKinds[] = {"singlerace", "coinrace", "timedrun", "lastmanstanding"};


// Typed attribute: the default when missing or when it does not start with a number.
double attrDouble(const TiXmlElement* e, const char* name, double fallback)
{
    queryDouble(e, name, fallback);
    return fallback;
}

int32_t attrInt(const TiXmlElement* e, const char* name, int32_t fallback)
{
    queryInt(e, name, fallback);
    return fallback;
}

// A missing child leaves value as it was, so the record's default stands.
void readText(const TiXmlElement* parent, const char* name, std::string& value)
{
    if (const char* text = childText(parent, name))
        value = text;
}

// Same rule as readText, with the text converted by textToInt.
void readInt(const TiXmlElement* parent, const char* name, int32_t& value)
{
    if (const char* text = childText(parent, name))
        value = textToInt(text);
}

} // namespace

// Walks the document. A value a race could not use is skipped (the record
// keeps its default for it) and a career track with one is left out; each
// gets a report and the rest of the file still loads.
class GameConfig::Reader {
public:
    // Holds references only; it is built and used within one loadConfig call.
    Reader(GameConfig& config, Stream& files) : m_config(config), m_files(files) {}

    // Each section tolerates a missing element: a null is passed down and that part reads nothing.
    void read(const TiXmlElement* root)
    {
        readGame(root->FirstChildElement("game"));
        readLevels(root->FirstChildElement("levels"));
        readKarts(root->FirstChildElement("karts"));
        readTrackList(root->FirstChildElement("singlerace"), m_config.m_singleRaceTracks);
        readTrackList(root->FirstChildElement("lastmanstanding"), m_config.m_lastManStandingTracks);
        readCareer(root->FirstChildElement("career"));
    }

private:
    // Entries read like "karts/kart "A"/mass: -2 is out of range (skipped)"; loadConfig adds the
    // file name in front afterwards.
    void report(const std::string& where, const std::string& what, const char* dropped = "skipped")
    {
        m_config.m_reports.push_back(where + ": " + what + " (" + dropped + ")");
    }

    // A number that is finite, fits an f32 and lies in [low, high]; any
    // other is reported.
    bool usable(double value, const std::string& where, double low = -DBL_MAX, double high = DBL_MAX,
                const char* dropped = "skipped")
    {
        // FLT_MAX bounds the value because it ends in a float: 1e39 is a finite double but would
        // overflow, and NaN fails isfinite.
        if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
            report(where, "not a usable number", dropped);
            return false;
        }
        // Both bounds are inclusive; the defaults let any usable float through.
        if (value < low || value > high) {
            report(where, formatNumber(value) + " is out of range", dropped);
            return false;
        }
        return true;
    }

    // Stores a usable value; leaves the one there otherwise.
    void take(float& out, double value, const std::string& where, double low = -DBL_MAX, double high = DBL_MAX)
    {
        if (usable(value, where, low, high))
            out = toFloat(value);
    }

    void readFloat(const TiXmlElement* parent, const char* name, float& value, const std::string& where,
                   double low = -DBL_MAX, double high = DBL_MAX)
    {
        // The report path gains the element name, e.g. "game/cameraFov"; no child means no change
        // and no report.
        if (const char* text = childText(parent, name))
            take(value, textToDouble(text), where + "/" + name, low, high);
    }

    static std::string formatNumber(double value)
    {
        char text[32];
        // %g keeps reports short, e.g. 150000000 prints as 1.5e+08.
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }

    void readGame(const TiXmlElement* game)
    {
        if (!game)
            return;
        // Element names paired with the global tuning floats; none has a range, so any usable
        // number is taken.
        struct Tuning {
            const char* name;
            float* value;
        } const tunings[] = {
            {"cameraFov", &cameraFov},   {"cameraDistance", &cameraDistance}, {"cameraSpeedfactor", &cameraSpeedfactor},
            {"cameraHeight", &cameraHeight}, {"kartERP", &kartERP},           {"kartCFM", &kartCFM},
            {"wheelsERP", &wheelsERP},   {"wheelsCFM", &wheelsCFM},
        };
        for (const Tuning& t : tunings)
            readFloat(game, t.name, *t.value, "game");

        const TiXmlElement* upgrades = game->FirstChildElement("upgrades");
        UpgradeTable& table = m_config.m_upgrades;
        struct Kind {
            const char* name;
            std::vector<UpgradeInfo>* list;
        } const kinds[] = {
            {"spoiler", &table.spoiler}, {"sideskirts", &table.sideskirts}, {"engine", &table.engine},
            {"tires", &table.tires},     {"logo", &table.logo},             {"color", &table.color},
        };
        // An entry's index is its level, colour or logo number: one with a
        // bad value keeps its place and the default for that value.
        for (const Kind& kind : kinds) {
            // Without an upgrades element every upgrade list stays empty.
            if (!upgrades)
                break;
            for (const TiXmlElement* e = upgrades->FirstChildElement(kind.name); e;
                 e = e->NextSiblingElement(kind.name)) {
                // The list's size before the push is this entry's index, e.g. the third spoiler is
                // "game/upgrades/spoiler 2".
                const std::string where = std::string("game/upgrades/") + kind.name + " " +
                                          std::to_string(kind.list->size());
                UpgradeInfo info;
                // A missing multiplier reads as 1.0 and is stored; a negative or unusable one
                // leaves UpgradeInfo's own default.
                take(info.speed, attrDouble(e, "speed", 1.0), where + " speed", 0.0);
                take(info.acceleration, attrDouble(e, "acceleration", 1.0), where + " acceleration", 0.0);
                take(info.drift, attrDouble(e, "drift", 1.0), where + " drift", 0.0);
                // The price has no upper bound; only a negative one is reported, and it leaves the
                // default price.
                const int32_t price = attrInt(e, "price", 0);
                if (price < 0)
                    report(where + " price", std::to_string(price) + " is negative");
                else
                    info.price = price;
                kind.list->push_back(info);
            }
        }
    }

    void readRect(const TiXmlElement* e, MapRect& rect, const MapRect& fallback, const std::string& where)
    {
        // Starting from the fallback, a missing attribute takes the fallback's value, and a bad
        // one is reported and keeps it.
        rect = fallback;
        take(rect.xmin, attrDouble(e, "xmin", fallback.xmin), where + " xmin");
        take(rect.xmax, attrDouble(e, "xmax", fallback.xmax), where + " xmax");
        take(rect.zmin, attrDouble(e, "zmin", fallback.zmin), where + " zmin");
        take(rect.zmax, attrDouble(e, "zmax", fallback.zmax), where + " zmax");
    }

    // An image that maps the world needs a rectangle with an extent, or the
    // mapping divides by zero: an empty one gives way to the whole image.
    void readImageMap(const TiXmlElement* level, const char* name, std::string& file, MapRect& rect,
                      const std::string& where)
    {
        const TiXmlElement* e = level->FirstChildElement(name);
        if (!e)
            return;
        file = attributeText(e, "filename");
        readRect(e, rect, MapRect(), where + "/" + name);
        // Only equal bounds are rejected; a reversed rectangle, with xmax below xmin, still
        // passes.
        if (!(rect.xmax != rect.xmin && rect.zmax != rect.zmin)) {
            report(where + "/" + name, "the rectangle is empty", "0 1 0 1 instead");
            rect = MapRect();
        }
    }

    void readLevels(const TiXmlElement* levels)
    {
        std::string name;
        std::string fileName;
        for (const TiXmlElement* e = levels ? levels->FirstChildElement("level") : nullptr; e;
             e = e->NextSiblingElement("level")) {
            // Names carry over to a later element that lacks them.
            if (const char* text = e->Attribute("name"))
                name = text;
            if (const char* text = e->Attribute("filename"))
                fileName = text;
            // addLevel returns null for a duplicate name or for a file absent from the stream.
            LevelInfo* level = m_config.addLevel(m_files, name, fileName);
            if (!level) {
                // Only a named, non-duplicate level is recorded as missing; a repeated name is
                // skipped with no record and no report.
                if (!name.empty() && !m_config.findLevel(name))
                    m_config.m_missing.push_back({name, fileName});
                continue;
            }
            const std::string where = "levels/level \"" + name + "\"";
            readInt(e, "menutext", level->menutext);
            readText(e, "menuimage", level->menuimage);
            readText(e, "loadingscreen", level->loadingscreen);
            if (const TiXmlElement* ai = e->FirstChildElement("aifiles")) {
                level->aiPath = attributeText(ai, "path");
                // With no lanes attribute the 3 is stored; an out-of-range count keeps LevelInfo's
                // own value.
                const int32_t lanes = attrInt(ai, "lanes", 3);
                if (lanes < 1 || lanes > kMaxLanes)
                    report(where + "/aifiles lanes", std::to_string(lanes) + " is outside 1-99", "3 instead");
                else
                    level->lanes = lanes;
                if (const TiXmlElement* maps = ai->FirstChildElement("maps")) {
                    // The speed map rectangle falls back to all zeros and, unlike the image maps,
                    // an empty one is not rejected.
                    readRect(maps, level->speedMapRect, MapRect{0.0f, 0.0f, 0.0f, 0.0f}, where + "/aifiles/maps");
                    readText(maps, "speed", level->speedMap);
                }
            }
            if (const TiXmlElement* objects = e->FirstChildElement("objectfiles"))
                level->objectPath = attributeText(objects, "path");
            readInt(e, "music", level->music);
            readImageMap(e, "minimap", level->minimap, level->minimapRect, where);
            readImageMap(e, "posmap", level->posmap, level->posmapRect, where);
            readImageMap(e, "colormap", level->colormap, level->colormapRect, where);
        }
    }

    void readKarts(const TiXmlElement* karts)
    {
        std::string name;
        std::string kartFile;
        std::string characterFile;
        for (const TiXmlElement* e = karts ? karts->FirstChildElement("kart") : nullptr; e;
             e = e->NextSiblingElement("kart")) {
            if (const char* text = e->Attribute("name"))
                name = text;
            if (const char* text = e->Attribute("kart"))
                kartFile = text;
            if (const char* text = e->Attribute("character"))
                characterFile = text;
            // addKart needs both the kart file and the character file in the stream, and a name
            // not yet used.
            KartInfo* kart = m_config.addKart(m_files, name, kartFile, characterFile);
            if (!kart) {
                if (!name.empty() && !m_config.findKart(name))
                    m_config.m_missing.push_back(
                        {name, m_files.exists(kartFile.c_str()) ? characterFile : kartFile});
                continue;
            }
            const std::string where = "karts/kart \"" + name + "\"";
            readText(e, "menuscene", kart->menuscene);
            readInt(e, "menutext", kart->menutext);
            readText(e, "menuimage", kart->menuimage);
            readText(e, "kartObject", kart->kartObject);
            readText(e, "characterObject", kart->characterObject);
            // Forces, speeds and times cannot be negative; a body needs a mass.
            struct Value {
                const char* name;
                float* value;
                double low;
            } const values[] = {
                {"forwardSpeed", &kart->forwardSpeed, 0.0},   {"forwardForce", &kart->forwardForce, 0.0},
                {"backwardSpeed", &kart->backwardSpeed, 0.0}, {"backwardForce", &kart->backwardForce, 0.0},
                {"brakeForce", &kart->brakeForce, 0.0},       {"idleForce", &kart->idleForce, 0.0},
                {"mu", &kart->mu, 0.0},                       {"drift", &kart->drift, 0.0},
                {"driftexp", &kart->driftexp, -DBL_MAX},      {"slip", &kart->slip, 0.0},
                {"spring", &kart->spring, 0.0},               {"damper", &kart->damper, 0.0},
                {"mass", &kart->mass, FLT_MIN},               {"turbotime", &kart->turbotime, 0.0},
                {"masswheels", &kart->masswheels, FLT_MIN},   {"masssuspensions", &kart->masssuspensions, FLT_MIN},
            };
            // FLT_MIN as a lower bound rejects zero masses; driftexp alone may be negative.
            for (const Value& v : values)
                readFloat(e, v.name, *v.value, where, v.low);
            readInt(e, "special", kart->special);
            for (auto [tag, angle] : {std::pair{"steerangle", &kart->steerangle},
                                      std::pair{"steeranglemin", &kart->steeranglemin}}) {
                // Degrees are converted before the check, e.g. 30 becomes about 0.5236; the angle
                // has no range limit.
                if (const char* text = childText(e, tag))
                    take(*angle, textToDouble(text) * kDegreesToRadians, where + "/" + tag);
            }
            // steerspeed is stored as given, with no conversion and no bound.
            readFloat(e, "steerspeed", kart->steerspeed, where);
        }
    }

    // Appends names unchecked and without reports, relying on clear() having emptied the list.
    static void readTrackList(const TiXmlElement* owner, std::vector<std::string>& tracks)
    {
        const TiXmlElement* list = owner ? owner->FirstChildElement("tracklist") : nullptr;
        for (const TiXmlElement* t = list ? list->FirstChildElement("track") : nullptr; t;
             t = t->NextSiblingElement("track"))
            tracks.push_back(attributeText(t, "name"));
    }

    void readCareer(const TiXmlElement* career)
    {
        for (const TiXmlElement* ccm = career ? career->FirstChildElement("ccm") : nullptr; ccm;
             ccm = ccm->NextSiblingElement("ccm")) {
            int32_t value = attrInt(ccm, "class", -1);
            // 50, 100 and 150 name classes 0, 1 and 2; any other value is used as the class index
            // itself, so "1" also means class 1.
            int32_t cls = value == 50 ? 0 : value == 100 ? 1 : value == 150 ? 2 : value;
            // A ccm without a class attribute, or with an index outside 0 to kClasses-1, is passed
            // over without a report.
            if (!ccm->Attribute("class") || cls < 0 || cls >= kClasses)
                continue;
            Career& lists = m_config.m_career[cls];
            const TiXmlElement* list = ccm->FirstChildElement("tracklist");
            for (const TiXmlElement* t = list ? list->FirstChildElement("track") : nullptr; t;
                 t = t->NextSiblingElement("track")) {
                const char* name = t->Attribute("name");
                const char* game = t->Attribute("game");
                // A track without a name or a game, or with an unknown game, is dropped silently,
                // unlike a bad time or lap count.
                if (!name || !game)
                    continue;
                int32_t kind = -1;
                for (int32_t k = 0; k < 4; ++k)
                    if (std::strcmp(game, kGameKinds[k]) == 0)
                        kind = k;
                if (kind < 0)
                    continue;
                // A career race is one entry of four parallel lists: with a
                // time or lap count no race can use, the whole race is left
                // out.
                const std::string where = "career/ccm " + std::to_string(value) + "/track \"" + name + "\"";
                // The time defaults to 0 and must be at least 0.
                const double time = attrDouble(t, "time", 0.0);
                if (!usable(time, where + " time", 0.0, DBL_MAX, "track left out"))
                    continue;
                // A missing lap count reads as 0, which is accepted.
                const int32_t laps = attrInt(t, "laps", 0);
                if (laps < 0 || laps > kMaxLaps) {
                    report(where + " laps", std::to_string(laps) + " is outside 0-99", "track left out");
                    continue;
                }
                lists.tracks.push_back(name);
                lists.games.push_back(kind);
                lists.times.push_back(toFloat(time));
                lists.laps.push_back(laps);
            }
        }
    }

    GameConfig& m_config;
    Stream& m_files;
};

// Also resets the global tuning values, which readGame overwrites only for elements present in the
// file.
void GameConfig::clear()
{
    m_levels.clear();
    m_karts.clear();
    m_upgrades = UpgradeTable();
    m_singleRaceTracks.clear();
    m_lastManStandingTracks.clear();
    for (Career& career : m_career)
        career = Career();
    resetTuningValues();
}

bool GameConfig::loadConfig(Stream& files, const char* path)
{
    // Every output is emptied first, so a false return leaves an empty configuration with only
    // m_error set.
    clear();
    m_error.clear();
    m_reports.clear();
    m_missing.clear();
    const std::string file = path ? path : "";
    std::string text;
    if (!path || !readStreamText(files, path, text)) {
        // A null path or an absent entry gives "is missing"; a file that exists but fails to read
        // gives "cannot be read".
        m_error = file + (path && files.exists(path) ? ": cannot be read" : ": is missing from the game's data");
        return false;
    }
    TiXmlDocument doc;
    std::string parseError;
    if (!parseXmlText(doc, text, &parseError)) {
        m_error = file + ": " + parseError;
        return false;
    }
    const TiXmlElement* root = doc.FirstChildElement("vrl9");
    if (!root) {
        m_error = file + ": no root element \"vrl9\"";
        return false;
    }
    Reader(*this, files).read(root);
    // The file name is added only now, after the Reader has built every report.
    for (std::string& report : m_reports)
        report.insert(0, file + ": ");
    return true;
}

LevelInfo* GameConfig::addLevel(Stream& files, const std::string& name, const std::string& fileName)
{
    if (findLevel(name) || !files.exists(fileName.c_str()))
        return nullptr;
    // The Reader fills the returned record before it adds another level.
    LevelInfo& level = m_levels.emplace_back();
    level.filename = fileName;
    level.name = name;
    return &level;
}

KartInfo* GameConfig::addKart(Stream& files, const std::string& name, const std::string& kartFile,
                              const std::string& characterFile)
{
    if (findKart(name) || !files.exists(kartFile.c_str()) || !files.exists(characterFile.c_str()))
        return nullptr;
    KartInfo& kart = m_karts.emplace_back();
    kart.name = name;
    kart.kartFile = kartFile;
    kart.characterFile = characterFile;
    return &kart;
}

const LevelInfo* GameConfig::findLevel(const std::string& name) const
{
    // Linear search with an exact, case-sensitive comparison.
    for (const LevelInfo& level : m_levels)
        if (level.name == name)
            return &level;
    return nullptr;
}

const LevelInfo* GameConfig::levelAt(int32_t index) const
{
    // A negative or too-large index gives null.
    return index >= 0 && size_t(index) < m_levels.size() ? &m_levels[size_t(index)] : nullptr;
}

const KartInfo* GameConfig::findKart(const std::string& name) const
{
    for (const KartInfo& kart : m_karts)
        if (kart.name == name)
            return &kart;
    return nullptr;
}

const KartInfo* GameConfig::kartAt(int32_t index) const
{
    return index >= 0 && size_t(index) < m_karts.size() ? &m_karts[size_t(index)] : nullptr;
}

static int32_t indexIn(const std::vector<std::string>& tracks, const std::string& name)
{
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i] == name)
            return int32_t(i);
    // An unknown name gives 0, the same as the first track.
    return 0;
}

int32_t GameConfig::singleRaceTrackIndex(const std::string& name) const
{
    return indexIn(m_singleRaceTracks, name);
}

int32_t GameConfig::lastManStandingTrackIndex(const std::string& name) const
{
    return indexIn(m_lastManStandingTracks, name);
}

int32_t GameConfig::careerTrackCount(int32_t ccm) const
{
    return int32_t(careerTracks(ccm).size());
}

namespace {
template <typename T>
const std::vector<T>& emptyList()
{
    // A function-local static, so the returned reference stays valid for any class index out of
    // range.
    static const std::vector<T> empty;
    return empty;
}
} // namespace

const std::vector<std::string>& GameConfig::careerTracks(int32_t ccm) const
{
    // Only classes 0 to kClasses-1 have lists; any other index gets an empty one.
    return ccm >= 0 && ccm < kClasses ? m_career[ccm].tracks : emptyList<std::string>();
}

const std::vector<int32_t>& GameConfig::careerGames(int32_t ccm) const
{
    return ccm >= 0 && ccm < kClasses ? m_career[ccm].games : emptyList<int32_t>();
}

const std::vector<float>& GameConfig::careerTimes(int32_t ccm) const
{
    return ccm >= 0 && ccm < kClasses ? m_career[ccm].times : emptyList<float>();
}

const std::vector<int32_t>& GameConfig::careerLaps(int32_t ccm) const
{
    return ccm >= 0 && ccm < kClasses ? m_career[ccm].laps : emptyList<int32_t>();
}

bool GameConfig::kartStatRatios(const std::string& kartName, float ratios[StatCount]) const
{
    // Ratios are zeroed before the lookup, so an unknown kart gives false with all zeros.
    for (int i = 0; i < StatCount; ++i)
        ratios[i] = 0.0f;
    const KartInfo* kart = findKart(kartName);
    if (!kart)
        return false;

    float best[StatCount];
    for (float& b : best)
        b = FLT_MIN; // the smallest positive normal: no division by zero
    // best holds the largest value of each stat over all karts, the asked-for kart included.
    for (const KartInfo& k : m_karts) {
        best[StatSpeed] = std::max(best[StatSpeed], k.forwardSpeed);
        best[StatAcceleration] = std::max(best[StatAcceleration], k.forwardForce);
        best[StatBrake] = std::max(best[StatBrake], k.brakeForce);
        best[StatDrift] = std::max(best[StatDrift], k.drift);
        best[StatMass] = std::max(best[StatMass], k.mass);
        best[StatTurbo] = std::max(best[StatTurbo], k.turbotime);
    }
    // The fractional part of the best multiplier of each kind is the room an
    // upgrade can add on top of the kart's own value.
    float speedBonus = 0.0f, accelerationBonus = 0.0f, driftBonus = 0.0f;
    // Logo and colour upgrades take no part in the bonus.
    for (const std::vector<UpgradeInfo>* list :
         {&m_upgrades.engine, &m_upgrades.spoiler, &m_upgrades.sideskirts, &m_upgrades.tires}) {
        // Starting at 0 makes an empty list add nothing.
        float speed = 0.0f, drift = 0.0f, acceleration = 0.0f;
        for (const UpgradeInfo& u : *list) {
            speed = std::max(speed, u.speed);
            drift = std::max(drift, u.drift);
            acceleration = std::max(acceleration, u.acceleration);
        }
        // Example: best multipliers of 1.25 for engine and 1.5 for spoiler give speedBonus 0.75,
        // while a whole multiplier such as 2.0 adds nothing.
        speedBonus += speed - std::floor(speed);
        driftBonus += drift - std::floor(drift);
        accelerationBonus += acceleration - std::floor(acceleration);
    }
    // With that bonus, a kart at the top speed of 40 gets 40 / (1.75 * 40), about 0.57; brake,
    // mass and turbo have no upgrade and are plain fractions of the best.
    ratios[StatSpeed] = kart->forwardSpeed / ((1.0f + speedBonus) * best[StatSpeed]);
    ratios[StatAcceleration] = kart->forwardForce / ((1.0f + accelerationBonus) * best[StatAcceleration]);
    ratios[StatBrake] = kart->brakeForce / best[StatBrake];
    ratios[StatDrift] = kart->drift / ((1.0f + driftBonus) * best[StatDrift]);
    ratios[StatMass] = kart->mass / best[StatMass];
    ratios[StatTurbo] = kart->turbotime / best[StatTurbo];
    return true;
}
