// VMAP, VMAD, ENVL and CLIP chunks: vertex maps of the current layer,
// envelopes and image clips into the load's tables.
#include "engine/core/texture/AnimatedTexture.h"
#include "engine/core/texture/FileTexture.h"
#include "engine/core/base/Report.h"
#include "engine/core/io/Stream.h"
#include "engine/lightwave/LwoParse.h"
#include "engine/scene/Envelope.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <cstdio>

namespace {

// Chunk type ids of the map kinds the loader reads. makeId is constexpr, so these can serve as the
// case labels of the switches below.
constexpr uint32_t kRGB = LwoReader::makeId("RGB ");
constexpr uint32_t kRGBA = LwoReader::makeId("RGBA");
constexpr uint32_t kTXUV = LwoReader::makeId("TXUV");
constexpr uint32_t kMAX = LwoReader::makeId("max ");
constexpr uint32_t kMORF = LwoReader::makeId("MORF");
constexpr uint32_t kWGHT = LwoReader::makeId("WGHT");

// The longest frame number an image sequence may ask for.
constexpr uint32_t kMaxSequenceDigits = 9;

// Reads one color entry: three floats, plus a fourth when `alpha` is set. Without alpha the fourth
// channel is 1, so RGB and RGBA maps share one four-channel value type.
LwoColorMap::Value readColor(LwoReader& r, bool alpha)
{
    LwoColorMap::Value c;
    c[0] = r.f4();
    c[1] = r.f4();
    c[2] = r.f4();
    c[3] = alpha ? r.f4() : 1.0f;
    return c;
}

// Reads one UV entry: two floats, plus a third for "max " maps. TXUV entries get 0 as their third
// value, so both kinds share one three-value type.
LwoUVMap::Value readUV(LwoReader& r, bool max)
{
    LwoUVMap::Value v;
    v[0] = r.f4();
    v[1] = r.f4();
    v[2] = max ? r.f4() : 0.0f;
    return v;
}

// The number of values per entry of each map type; 0 for types the loader
// does not read.
uint32_t dimensionOf(uint32_t type)
{
    // The readers use these counts as the number of floats per entry. For example, TXUV gives 2,
    // and readUV reads exactly two floats when `max` is false.
    switch (type) {
    case kRGB: return 3;
    case kRGBA: return 4;
    case kTXUV: return 2;
    case kMAX: return 3;
    case kMORF: return 3;
    case kWGHT: return 1;
    default: return 0;
    }
}

// The entries of a map whose dimension is not its type's would be read with
// the wrong stride: the whole map is left out.
bool dimensionFits(LwoParse& p, uint32_t type, uint32_t dimension)
{
    // An unread type (expected 0) passes, so the caller's default branch skips it. For example, a
    // TXUV map declaring dimension 3 would put entries 12 bytes apart while readUV steps 8, so the
    // rest of the chunk is skipped and counted once.
    const uint32_t expected = dimensionOf(type);
    if (expected == 0 || dimension == expected)
        return true;
    p.drop(LwoParse::DamageMapDimensions);
    // Skipping to the limit leaves the reader at the chunk's end, so the caller's return still
    // starts the next chunk at the right offset.
    p.r.skip(p.r.remaining());
    return false;
}

// The (point, polygon, value) entries of a VMAD into the map's per-polygon
// lists; entries for points or polygons the layer does not have are dropped.
template <typename Map, typename ReadValue>
void readPerPolygon(LwoParse& p, Map& map, size_t points, size_t polygons, ReadValue readValue)
{
    LwoReader& r = p.r;
    // Replaces any earlier per-polygon data with one empty list per polygon, so any polygon index
    // below `polygons` can be used directly.
    map.perPolygon.assign(polygons, {});
    while (!r.atLimit()) {
        // The whole entry is read before its indices are checked, so a dropped entry still
        // consumes its bytes and the next entry stays aligned.
        const uint32_t point = r.vx();
        const uint32_t polygon = r.vx();
        const auto value = readValue();
        // An entry cut off by the chunk's end is not stored.
        if (r.isShort())
            continue;
        // The polygon is checked first, so an entry naming both a missing polygon and a missing
        // point counts only as DamageMapPolygons.
        if (polygon >= polygons) {
            p.drop(LwoParse::DamageMapPolygons);
            continue;
        }
        if (point >= points) {
            p.drop(LwoParse::DamageMapPoints);
            continue;
        }
        // Point index and value are pushed as a pair, so each polygon's pointIndices and values
        // stay the same length and in file order.
        map.perPolygon[polygon].pointIndices.push_back(point);
        map.perPolygon[polygon].values.push_back(value);
    }
}

} // namespace

// Reads a VMAP into p.current, which must point to a layer. Every map is sized by the layer's
// point count at this moment, so with no points read yet every entry is dropped as
// DamageMapPoints. Points the chunk never lists keep the zero default.
void readVertexMap(LwoParse& p)
{
    LwoReader& r = p.r;
    LwoLayer& layer = *p.current;
    // Type, dimension and name are read in chunk order before the dimension check, which needs the
    // first two.
    const uint32_t type = r.id4();
    const uint32_t dimension = r.u2();
    const std::string name = r.s0();
    const size_t n = layer.positions.size();
    if (!dimensionFits(p, type, dimension))
        return;
    switch (type) {
    case kRGB:
    case kRGBA: {
        auto map = std::make_shared<LwoColorMap>();
        map->name = name;
        map->hasAlpha = type == kRGBA;
        // Unlisted points get all four channels 0, including alpha, while listed RGB entries get
        // alpha 1 from readColor.
        map->values.assign(n, {0.0f, 0.0f, 0.0f, 0.0f});
        while (!r.atLimit()) {
            const uint32_t point = r.vx();
            const auto value = readColor(r, type == kRGBA);
            // A truncated entry ends the loop, but the entries read so far are still added as a
            // map.
            if (r.isShort())
                break;
            if (point < n)
                map->values[point] = value;
            else
                p.drop(LwoParse::DamageMapPoints);
        }
        layer.colorMaps.push_back(std::move(map));
        break;
    }
    case kTXUV:
    case kMAX: {
        auto map = std::make_shared<LwoUVMap>();
        map->name = name;
        map->values.assign(n, {0.0f, 0.0f, 0.0f});
        while (!r.atLimit()) {
            const uint32_t point = r.vx();
            const auto value = readUV(r, type == kMAX);
            if (r.isShort())
                break;
            if (point < n)
                map->values[point] = value;
            else
                p.drop(LwoParse::DamageMapPoints);
        }
        // A "max " map also yields a color map of the same name, so readDiscontinuousMap can later
        // find both by that name. For example, the entry {0.2, 0.5, 0.9} becomes the color {0.2,
        // 0.5, 0.9, 1}.
        if (type == kMAX) {
            auto colors = std::make_shared<LwoColorMap>();
            colors->name = name;
            colors->values.reserve(n);
            for (const auto& v : map->values)
                colors->values.push_back({v[0], v[1], v[2], 1.0f});
            layer.colorMaps.push_back(std::move(colors));
        }
        layer.uvMaps.push_back(std::move(map));
        break;
    }
    case kMORF: {
        auto map = std::make_shared<LwoMorphMap>();
        map->name = name;
        map->offsets.assign(n, Vector3());
        while (!r.atLimit()) {
            const uint32_t point = r.vx();
            Vector3 d;
            d.x = r.f4();
            d.y = r.f4();
            d.z = r.f4();
            if (r.isShort())
                break;
            if (point < n)
                map->offsets[point] = d;
            else
                p.drop(LwoParse::DamageMapPoints);
        }
        map->hasData = 1;
        // The morph map is held by both morphMaps and pointMaps. The copy comes before the move,
        // so both get it.
        layer.morphMaps.push_back(map);
        layer.pointMaps.push_back(std::move(map));
        break;
    }
    case kWGHT: {
        auto map = std::make_shared<LwoWeightMap>();
        map->name = name;
        map->weights.assign(n, 0.0f);
        while (!r.atLimit()) {
            const uint32_t point = r.vx();
            const float w = r.f4();
            if (r.isShort())
                break;
            if (point < n)
                map->weights[point] = w;
            else
                p.drop(LwoParse::DamageMapPoints);
        }
        // As with MORF, the weight map is pushed to weightMaps by copy and to pointMaps last, by
        // move.
        layer.weightMaps.push_back(map);
        layer.pointMaps.push_back(std::move(map));
        break;
    }
    default:
        // Types dimensionOf does not know are skipped whole.
        r.skip(r.remaining());
        break;
    }
}

// Reads a VMAD: per-polygon values for a map the layer already holds under the same name. The VMAP
// that made the map therefore has to come first, or the chunk counts as DamageUnknownMaps.
void readDiscontinuousMap(LwoParse& p)
{
    LwoReader& r = p.r;
    LwoLayer& layer = *p.current;
    const uint32_t type = r.id4();
    const uint32_t dimension = r.u2();
    const std::string name = r.s0();
    const size_t points = layer.positions.size();
    const size_t polygons = layer.polygons.size();
    if (!dimensionFits(p, type, dimension))
        return;
    // A VMAD for a map this layer never defined, or for a polygon the layer
    // does not have, has nowhere to go: the chunk or the entry is dropped.
    auto unknown = [&] {
        p.drop(LwoParse::DamageUnknownMaps);
        r.skip(r.remaining());
    };
    if (type == kRGB || type == kRGBA) {
        LwoColorMap* map = layer.findColorMap(name);
        // unknown() returns void, so it can be returned from this void function.
        if (!map)
            return unknown();
        readPerPolygon(p, *map, points, polygons, [&] { return readColor(r, type == kRGBA); });
    } else if (type == kTXUV || type == kMAX) {
        LwoUVMap* map = layer.findUVMap(name);
        if (!map)
            return unknown();
        readPerPolygon(p, *map, points, polygons, [&] { return readUV(r, type == kMAX); });
        // The same-named color map's per-polygon lists are rebuilt whole from the UV map's, with
        // alpha 1. If no such color map exists, nothing is copied.
        if (type == kMAX) {
            if (LwoColorMap* colors = layer.findColorMap(name)) {
                colors->perPolygon.assign(polygons, {});
                for (size_t i = 0; i < polygons; ++i) {
                    // readPerPolygon has just sized map->perPolygon to `polygons`, so index i is
                    // in range for both maps.
                    colors->perPolygon[i].pointIndices = map->perPolygon[i].pointIndices;
                    for (const auto& v : map->perPolygon[i].values)
                        colors->perPolygon[i].values.push_back({v[0], v[1], v[2], 1.0f});
                }
            }
        }
    } else {
        r.skip(r.remaining());
    }
}

// Reads an ENVL into p.envelopes at its index, replacing any earlier envelope with that index. A
// key comes as a KEY sub-chunk followed by a SPAN that picks its interpolation, and it is added
// only when that SPAN arrives.
void readEnvelope(LwoParse& p)
{
    LwoReader& r = p.r;
    const uint32_t index = r.u2();
    if (index >= LwoParse::MaxIndex) {
        reportAssertion("\"more envelopes than defined in MAXENVS. specify higher number!\"");
        r.skip(r.remaining());
        return;
    }
    auto envelope = std::make_unique<Envelope>();
    // These carry a KEY's time and value over to the next SPAN. A second KEY before a SPAN
    // replaces the first, and a KEY with no SPAN after it adds nothing.
    bool pending = false;
    float keyTime = 0.0f, keyValue = 0.0f;
    forEachSubChunk(r, [&](const LwoSubChunk& sub) {
        switch (sub.id) {
        case LwoReader::makeId("PRE "):
        case LwoReader::makeId("POST"): {
            uint32_t behavior = 0;
            // Behaviors above BehaviorLinear, or a PRE/POST too short for a u2, leave the
            // envelope's default.
            if (r.takeU2(behavior) && behavior <= BehaviorLinear)
                (sub.id == LwoReader::makeId("PRE ") ? envelope->preBehavior : envelope->postBehavior) =
                    int32_t(behavior);
            break;
        }
        case LwoReader::makeId("NAME"):
            envelope->name = r.s0();
            break;
        case LwoReader::makeId("KEY "):
            // The key is marked pending only when both of its floats fit in the sub-chunk.
            pending = r.remaining() >= 8;
            keyTime = r.f4();
            keyValue = r.f4();
            break;
        case LwoReader::makeId("SPAN"): {
            const uint32_t kind = r.id4();
            float a[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // Reads `count` floats into `a`; slots not read stay 0.
            auto params = [&](int count) {
                for (int i = 0; i < count; ++i)
                    a[i] = r.f4();
            };
            if (!pending)
                break;
            // TCB takes three parameters, HERM and BEZI two, BEZ2 four, and LINE and STEP none.
            // Unknown kinds add no key but still clear `pending`.
            switch (kind) {
            case LwoReader::makeId("TCB "):
                params(3);
                envelope->addKeyTCB(keyTime, a[0], a[1], a[2], keyValue);
                break;
            case LwoReader::makeId("HERM"):
                params(2);
                envelope->addKeyHermite(keyTime, a[0], a[1], keyValue);
                break;
            case LwoReader::makeId("BEZI"):
                params(2);
                envelope->addKeyBezier(keyTime, a[0], a[1], keyValue);
                break;
            case LwoReader::makeId("BEZ2"):
                params(4);
                envelope->addKeyBezier2(keyTime, a[0], a[1], a[2], a[3], keyValue);
                break;
            case LwoReader::makeId("LINE"):
                envelope->addKeyLinear(keyTime, keyValue);
                break;
            case LwoReader::makeId("STEP"):
                envelope->addKeyStepped(keyTime, keyValue);
                break;
            default:
                break;
            }
            // Clearing `pending` makes a further SPAN without a new KEY add nothing.
            pending = false;
            break;
        }
        default: // TYPE and anything else
            break;
        }
    });
    p.envelopes[index] = std::move(envelope);
}

// For example, "C:dir/a.png" becomes "C:/dir/a.png" and "C:" becomes "C:/", while "C:/dir" is
// unchanged. "C:\dir" becomes "C:/\dir" unless keepBackslash is set.
std::string repairClipPath(const std::string& name, bool keepBackslash)
{
    if (name.size() >= 2 && name[1] == ':' && (name.size() < 3 || name[2] != '/')) {
        if (keepBackslash && name.size() >= 3 && name[2] == '\\')
            return name;
        return name.substr(0, 2) + "/" + name.substr(2);
    }
    return name;
}

namespace {

// Returns a texture of the repaired name and flags already held by the scene manager, or else
// makes, registers and loads a FileTexture. The markers "_nodxt" and "_noscale" in the name change
// the flags, and the same flags are used for the lookup.
Texture* stillImage(LwoParse& p, const std::string& fileName)
{
    const std::string name = repairClipPath(fileName, false);
    uint32_t flags = 3;
    if (name.find("_nodxt") != std::string::npos)
        flags = 2;
    if (name.find("_noscale") != std::string::npos)
        flags = (flags & ~3u) | TextureKeepSize;
    if (Texture* texture = p.manager->findTexture(name, flags))
        return texture;
    auto* texture = new FileTexture(p.renderer);
    // The texture is added to the manager before it loads, and the pointer returned is the one
    // added.
    p.manager->addTexture(texture);
    texture->m_name = name;
    texture->load(p.fileSystem, name.c_str(), 1);
    texture->setFlags(flags);
    return texture;
}

// Builds an AnimatedTexture from frames first to last, each named prefix, zero-padded number and
// suffix. For example, digits 3, prefix "img", suffix ".png" and frame 7 give "img007.png".
Texture* imageSequence(LwoParse& p, uint32_t digits, int32_t offset, uint32_t first, uint32_t last,
                       const std::string& prefix, const std::string& suffix)
{
    // Sequences with more than kMaxSequenceDigits digits, or whose last frame comes before the
    // first, are reported and give no clip.
    if (digits > kMaxSequenceDigits || last < first) {
        char text[512];
        std::snprintf(text, sizeof text, "%s: image sequence %s with frames %u to %u and %u digits is refused!\n",
                      p.fileName.c_str(), prefix.c_str(), first, last, digits);
        reportError(text);
        return nullptr;
    }
    auto frameName = [&](uint32_t k) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*u", int(digits), k);
        return prefix + number + suffix;
    };
    // The sequence is looked up by its first frame's name, so a second clip of the same sequence
    // returns the texture already made.
    const std::string name = repairClipPath(frameName(first), true);
    if (Texture* texture = p.manager->findTexture(name, 3))
        return texture;
    auto* sequence = new AnimatedTexture(p.renderer);
    p.manager->addTexture(sequence);
    sequence->m_name = name;
    sequence->m_firstFrame = int32_t(first);
    sequence->m_lastFrame = int32_t(last);
    sequence->m_frameOffset = offset;
    // There is one slot per frame, and frame k goes in slot k - first. For example, frames 10 to
    // 14 fill slots 0 to 4.
    sequence->m_frames.resize(last - first + 1);
    p.scene->m_framesPerSecond = 30.0;
    // Existence checks go through a clone of the file system. With no file system, no frame loads
    // and every slot stays empty.
    std::unique_ptr<Stream> files = p.fileSystem ? p.fileSystem->clone() : nullptr;
    for (uint32_t k = first; k <= last; ++k) {
        const std::string frame = repairClipPath(frameName(k), true);
        // A frame loads when a ".dds" file of its name or the file itself is found. Otherwise its
        // slot stays empty.
        if (!files || !(files->hasOptional((frame + ".dds").c_str()) || files->exists(frame.c_str())))
            continue;
        auto texture = std::make_unique<FileTexture>(p.renderer);
        texture->m_name = frame;
        texture->load(p.fileSystem, frame.c_str(), 1);
        texture->setFlags(1);
        sequence->m_frames[k - first] = std::move(texture);
    }
    return sequence;
}

// Declared ahead so that an IFLT sub-chunk can read nested clip sub-chunks.
void readClipModifiers(LwoParse& p, Texture*& current, uint32_t index, int depth);

// Handles one sub-chunk of a CLIP. `current` is the texture made by an earlier STIL, ISEQ or XREF,
// and FLAG and TIME act on it.
void readClipModifier(LwoParse& p, const LwoSubChunk& sub, Texture*& current, uint32_t index, int depth)
{
    LwoReader& r = p.r;
    switch (sub.id) {
    case LwoReader::makeId("STIL"):
        current = stillImage(p, r.s0());
        p.clips[index] = current;
        break;
    case LwoReader::makeId("ISEQ"): {
        const uint32_t digits = r.u1();
        r.u1(); // flags
        // The offset is sign-extended from 16 bits, so 0xFFFE becomes -2.
        const int32_t offset = int32_t(int16_t(r.u2()));
        r.u2(); // reserved
        const uint32_t first = r.u2();
        const uint32_t last = r.u2();
        const std::string prefix = r.s0();
        const std::string suffix = r.s0();
        // A truncated ISEQ leaves the clip and `current` as they were.
        if (r.isShort())
            break;
        current = imageSequence(p, digits, offset, first, last, prefix, suffix);
        p.clips[index] = current;
        break;
    }
    case LwoReader::makeId("XREF"): {
        const uint32_t source = r.u4();
        const std::string name = r.s0();
        // XREF copies clip `source` under a new name. A source at or above MaxIndex, one with no
        // clip, or one that cannot clone leaves this index and `current` null.
        Texture* original = source < LwoParse::MaxIndex ? p.clip(source) : nullptr;
        Texture* copy = nullptr;
        if (original) {
            std::unique_ptr<Texture> clone = original->clone();
            if (clone) {
                clone->m_name = name;
                copy = clone.release();
                p.manager->addTexture(copy);
            }
        }
        p.clips[index] = copy;
        current = copy;
        break;
    }
    case LwoReader::makeId("FLAG"): {
        const uint32_t flags = r.u4();
        // The bits are tested in order and the last one set wins. For example, flags 0x3 give mode
        // 2.
        if (!current || current->kind() != TextureKindAnimated)
            break;
        auto* sequence = static_cast<AnimatedTexture*>(current);
        int32_t mode = sequence->m_behaviour;
        if (flags & 0x1)
            mode = 1;
        if (flags & 0x2)
            mode = 2;
        if (flags & 0x4)
            mode = 4;
        if (flags & 0x100)
            mode = 0x100;
        sequence->m_behaviour = mode;
        break;
    }
    case LwoReader::makeId("TIME"):
        // The first two floats are skipped. The third goes into m_rate only when there is a
        // current texture.
        r.f4();
        r.f4();
        if (current)
            r.takeF4(current->m_rate);
        break;
    case LwoReader::makeId("IFLT"): {
        const std::string server = r.s0();
        // A capture filter's settings are clip sub-chunks themselves.
        if (server == "Video Capture Filter" && depth < 4)
            readClipModifiers(p, current, index, depth + 1);
        break;
    }
    default: // HUE, BRIT, CONT, SATR, GAMM, AMOD, NEGA and the rest
        break;
    }
}

void readClipModifiers(LwoParse& p, Texture*& current, uint32_t index, int depth)
{
    // Each sub-chunk of the current limit goes to readClipModifier, with `current` shared across
    // them by reference.
    forEachSubChunk(p.r, [&](const LwoSubChunk& sub) { readClipModifier(p, sub, current, index, depth); });
}

} // namespace

// Reads a CLIP: a u4 index, then sub-chunks. `current` starts null, so a FLAG or TIME before any
// STIL, ISEQ or XREF has no effect.
void readClip(LwoParse& p)
{
    LwoReader& r = p.r;
    const uint32_t index = r.u4();
    if (index >= LwoParse::MaxIndex) {
        reportAssertion("\"ERROR: more textures than defined in LW6Scene::MAXTEXS!\"");
        r.skip(r.remaining());
        return;
    }
    Texture* current = nullptr;
    readClipModifiers(p, current, index, 0);
}
