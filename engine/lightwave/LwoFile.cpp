/*
 * Loads an LWO2 object file into an LwoFile whose layers become LwMesh renderables. open reads the
 * 12-byte header first and the rest only when the form type is LWO2, then hands the bytes to load.
 * load walks the chunks one at a time, each under a reader limit set to its end, and dispatches
 * them to readers that fill one shared LwoParse: the current layer, the tag surfaces, the damage
 * counts and the failure flag. Point, polygon, polygon-tag and vertex-map chunks write into the
 * current layer, so a LAYR chunk must come before them. After the walk, broken polygons are
 * cleared or untagged, the damage is reported, layers using blended surfaces are flagged, and each
 * layer becomes an LwMesh stored at its layer number.
 */
#include "engine/lightwave/LwoFile.h"

#include "engine/core/base/EngineLog.h"
#include "engine/core/base/Report.h"
#include "engine/core/io/Stream.h"
#include "engine/core/texture/Texture.h"
#include "engine/lightwave/LwMesh.h"
#include "engine/lightwave/LwoParse.h"
#include "engine/lightwave/Surface.h"
#include "engine/lightwave/TextureLayer.h"
#include "engine/scene/ChannelCopy.h"
#include "engine/scene/Envelope.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// "FORM", the form's length and its type.
constexpr uint32_t kFormHeaderSize = 12;

// Chunk ids are packed from four characters at compile time, which lets load use them as switch
// case labels.
constexpr uint32_t kLAYR = LwoReader::makeId("LAYR");
constexpr uint32_t kPNTS = LwoReader::makeId("PNTS");
constexpr uint32_t kPOLS = LwoReader::makeId("POLS");
constexpr uint32_t kTAGS = LwoReader::makeId("TAGS");
constexpr uint32_t kPTAG = LwoReader::makeId("PTAG");
constexpr uint32_t kVMAP = LwoReader::makeId("VMAP");
constexpr uint32_t kVMAD = LwoReader::makeId("VMAD");
constexpr uint32_t kENVL = LwoReader::makeId("ENVL");
constexpr uint32_t kCLIP = LwoReader::makeId("CLIP");
constexpr uint32_t kSURF = LwoReader::makeId("SURF");

// Starts a new layer and makes it current, so that the PNTS, POLS, PTAG and vertex-map chunks that
// follow attach to it. The highest layer number seen sets the size of the file's layer table.
void readLayer(LwoParse& p)
{
    auto layer = std::make_unique<LwoLayer>();
    LwoReader& r = p.r;
    layer->number = r.u2();
    // Read only to step past it.
    r.u2(); // flags
    layer->pivot.x = r.f4();
    layer->pivot.y = r.f4();
    layer->pivot.z = r.f4();
    layer->name = r.s0();
    // The parent index is optional and is read only when two bytes are left in the chunk.
    if (r.remaining() >= 2)
        layer->parent = int32_t(r.u2());
    p.highestLayer = std::max(p.highestLayer, int32_t(layer->number));
    p.current = layer.get();
    p.layers.push_back(std::move(layer));
}

void readPoints(LwoParse& p)
{
    LwoReader& r = p.r;
    // Each point is three 4-byte floats. Stray bytes under 12 are never read, and the chunk walk
    // skips them: a 30-byte chunk yields 2 points and leaves 6 bytes behind. A second PNTS chunk
    // in the same layer replaces the first.
    const size_t count = r.remaining() / 12;
    std::vector<Vector3> positions(count);
    for (Vector3& v : positions) {
        v.x = r.f4();
        v.y = r.f4();
        v.z = r.f4();
    }
    p.current->positions = std::move(positions);
}

// Every polygon is walked so that it can be counted, but only FACE polygons keep their corner
// indices; the other types only store how many there were.
void readPolygons(LwoParse& p)
{
    LwoReader& r = p.r;
    LwoLayer& layer = *p.current;
    const uint32_t type = r.id4();
    const bool face = type == LwoReader::makeId("FACE");
    std::vector<LwPolygon> polygons;
    int32_t count = 0;
    while (!r.atLimit()) {
        // Only the low ten bits count corners, so one polygon has at most 1023.
        const uint32_t corners = r.u2() & 0x3FF;
        LwPolygon polygon;
        if (face)
            polygon.points.resize(corners);
        for (uint32_t i = 0; i < corners; ++i) {
            const uint32_t index = r.vx();
            if (face)
                polygon.points[i] = index;
        }
        // A polygon cut off by the chunk end leaves the layer's polygons as they were. The reader
        // stays short, and load then fails the whole file.
        if (r.isShort())
            return;
        ++count;
        if (face)
            polygons.push_back(std::move(polygon));
    }
    switch (type) {
    case LwoReader::makeId("FACE"):
        // Two-corner polygons count as lines and one-corner polygons as points; both stay in the
        // polygon list.
        layer.numLines = layer.numPointPolygons = 0;
        for (const LwPolygon& polygon : polygons) {
            layer.numLines += polygon.points.size() == 2;
            layer.numPointPolygons += polygon.points.size() == 1;
        }
        layer.polygons = std::move(polygons);
        break;
    case LwoReader::makeId("MBAL"):
        layer.numMetaballs = count;
        break;
    case LwoReader::makeId("PTCH"):
        layer.numPatches = count;
        break;
    case LwoReader::makeId("PTCL"):
        layer.numParticles = count;
        break;
    default:
        layer.numOtherPolygons = count;
        break;
    }
}

void readTags(LwoParse& p)
{
    LwoReader& r = p.r;
    // A tag's index is its position in p.tags, across every TAGS chunk of the file. Past MaxTags
    // the rest of the chunk is skipped with an assertion.
    while (!r.atLimit()) {
        const std::string name = r.s0();
        if (p.tags.size() >= LwoFile::MaxTags) {
            reportAssertion("\"more surface tags than an object may have\"");
            r.skip(r.remaining());
            return;
        }
        p.tags.push_back(p.findOrMakeSurface(name));
    }
}

void readPolygonTags(LwoParse& p)
{
    LwoReader& r = p.r;
    // Only surface tags matter here; any other PTAG type is skipped whole.
    if (r.id4() != LwoReader::makeId("SURF")) {
        r.skip(r.remaining());
        return;
    }
    std::vector<LwPolygon>& polygons = p.current->polygons;
    // Each entry is a point-or-polygon index plus a 2-byte tag, so fewer than 4 bytes cannot hold
    // another entry.
    while (r.remaining() >= 4) {
        const uint32_t polygon = r.vx();
        const uint32_t tag = r.u2();
        if (r.isShort())
            return;
        // The tag is checked against the tag table once the file is read:
        // a TAGS chunk may come after this one.
        if (polygon < polygons.size())
            polygons[polygon].surface = int32_t(tag);
        else
            p.drop(LwoParse::DamagePolygonTags);
    }
    // Skips a tail too short for an entry.
    r.skip(r.remaining());
}

std::string meshName(const std::string& fileName, const LwoLayer& layer)
{
    // Layer numbers appear one-based: layer 0 named "Top" in "box.lwo" becomes "box.lwo:1 Top".
    std::string name = fileName + ":" + std::to_string(layer.number + 1);
    if (!layer.name.empty())
        name += " " + layer.name;
    return name;
}

// Polygons naming points the layer does not have keep their place (so that
// PTAG and VMAD indices still line up) but lose their corners; the mesh
// drops them with the other degenerate polygons, and with those a file
// gives with no corners at all. A surface tag beyond the file's tag table
// becomes no tag: the polygon is drawn without a surface.
void dropBrokenPolygons(LwoParse& p, LwoLayer& layer)
{
    for (LwPolygon& polygon : layer.polygons) {
        if (polygon.points.empty())
            p.drop(LwoParse::DamageEmptyPolygons);
        for (uint32_t index : polygon.points) {
            if (index >= layer.positions.size()) {
                p.drop(LwoParse::DamagePolygonPoints);
                polygon.points.clear();
                break;
            }
        }
        // Tag 0 without a tag table is an untagged polygon, not a damaged one.
        if (polygon.surface > 0 && size_t(polygon.surface) >= p.tags.size()) {
            p.drop(LwoParse::DamageSurfaceTags);
            // -1 marks a polygon with no surface.
            polygon.surface = -1;
        }
    }
}

// Indexed by the same damage kind as LwoParse::dropped, so the order must match the Damage
// constants.
const char* const kDamageTexts[LwoParse::DamageKinds] = {
    "polygons naming points their layer lacks, left out",
    "polygons with no corners, left out",
    "polygon tags naming polygons their layer lacks, left out",
    "polygons naming surface tags the file lacks, drawn without a surface",
    "vertex maps of a dimension their type cannot have, left out",
    "vertex map entries naming points their layer lacks, left out",
    "vertex map entries naming polygons their layer lacks, left out",
    "polygon vertex maps naming maps their layer lacks, left out",
};

uint32_t bigEndian32(const uint8_t* p)
{
    // IFF stores its words big-endian, most significant byte first.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

LwoUVMap* LwoLayer::findUVMap(const std::string& mapName) const
{
    for (const auto& map : uvMaps)
        if (map->name == mapName)
            return map.get();
    return nullptr;
}

LwoColorMap* LwoLayer::findColorMap(const std::string& mapName) const
{
    for (const auto& map : colorMaps)
        if (map->name == mapName)
            return map.get();
    return nullptr;
}

// With no scene, the manager and renderer are left null.
LwoParse::LwoParse(LwoReader& reader, Scene* s, Stream* files, const std::string& name)
    : r(reader), scene(s), manager(s ? s->m_manager : nullptr), renderer(s ? s->m_renderer : nullptr),
      fileSystem(files), fileName(name)
{
}

LwoParse::~LwoParse() = default;

// The message is cut at 1023 characters. Setting failed ends the chunk walk, and load then returns
// null.
void LwoParse::fail(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    reportError(text);
    failed = true;
}

// Each caller gets its own copy of the envelope. An unknown index or an empty entry gives null.
std::unique_ptr<Envelope> LwoParse::envelopeCopy(uint32_t index) const
{
    auto it = envelopes.find(index);
    if (it == envelopes.end() || !it->second)
        return nullptr;
    return std::make_unique<Envelope>(*it->second);
}

void LwoParse::setEnvelope(AnimatedValue& value, uint32_t index) const
{
    // Envelope index 0 means the value is not animated.
    if (index == 0)
        return;
    if (std::unique_ptr<Envelope> envelope = envelopeCopy(index))
        value.m_envelope = std::move(envelope);
}

// The float becomes the base value; only when a 2-byte envelope index can be taken is that
// envelope attached.
void LwoParse::readValue(AnimatedValue& value)
{
    r.takeF4(value.m_value);
    uint32_t envelope = 0;
    if (r.takeU2(envelope))
        setEnvelope(value, envelope);
}

// Writes one log line and one warning for each damage kind with a non-zero count.
void LwoParse::reportDropped() const
{
    for (int kind = 0; kind < DamageKinds; ++kind) {
        if (dropped[kind] == 0)
            continue;
        char text[512];
        std::snprintf(text, sizeof text, "%s: %s: %u!\n", fileName.c_str(), kDamageTexts[kind], dropped[kind]);
        engineLog() << text << std::flush;
        reportWarning(text, "Error");
    }
}

Texture* LwoParse::clip(uint32_t index) const
{
    auto it = clips.find(index);
    return it == clips.end() ? nullptr : it->second;
}

Surface* LwoParse::findOrMakeSurface(const std::string& surfaceName)
{
    // The key is prefixed with the file name, so that same-named surfaces of different files stay
    // apart in the shared manager. A new surface starts with m_loaded 0 and is registered with the
    // manager.
    const std::string key = fileName + "@" + surfaceName;
    if (Surface* surface = manager->findSurface(key))
        return surface;
    auto* surface = new Surface(key);
    surface->m_loaded = 0;
    manager->addSurface(surface);
    return surface;
}

LwoFile::LwoFile() = default;
LwoFile::~LwoFile() = default;

LwMesh* LwoFile::layer(int64_t number) const
{
    // A layer number that no LAYR chunk used gives an empty slot, and so null.
    return number >= 0 && uint64_t(number) < m_layers.size() ? m_layers[size_t(number)].get() : nullptr;
}

Surface* LwoFile::tagSurface(int64_t tag) const
{
    // The tag must lie within both the tag count and the surface table.
    return tag >= 0 && tag < m_tagCount && size_t(tag) < m_tagSurfaces.size() ? m_tagSurfaces[size_t(tag)] : nullptr;
}

void LwoFile::prepare(bool force)
{
    // Images are created only on the first prepare, and only when it is forced. m_prepared is set
    // either way, so a forced call after an unforced one creates nothing.
    if (force && !m_prepared) {
        for (Surface* surface : m_tagSurfaces) {
            if (!surface)
                continue;
            for (const auto& layer : surface->m_imageLayers)
                if (layer->m_image)
                    layer->m_image->create();
            for (const auto& layer : surface->m_vertexColorLayers)
                if (layer->m_image)
                    layer->m_image->create();
        }
    }
    m_prepared = 1;
}

std::unique_ptr<LwoFile> LwoFile::open(const std::string& name, Stream* fileSystem, Scene* scene)
{
    std::vector<uint8_t> bytes;
    std::unique_ptr<Stream> file = fileSystem ? fileSystem->clone() : nullptr;
    if (!file || !file->openRead(name.c_str())) {
        char text[1024];
        std::snprintf(text, sizeof text, "%s cannot be found!\n", name.c_str());
        reportError(text);
        return nullptr;
    }
    // The form type decides before the rest is read: a file that is no
    // object costs its first twelve bytes, whatever its size.
    bytes.resize(std::min<uint32_t>(file->length, kFormHeaderSize));
    bytes.resize(file->read(bytes.data(), uint32_t(bytes.size())));
    if (bytes.size() == kFormHeaderSize && std::memcmp(bytes.data() + 8, "LWO2", 4) == 0) {
        bytes.resize(file->length);
        // The buffer ends at what was actually read, so a short read shrinks it rather than
        // leaving zero bytes at the end.
        bytes.resize(kFormHeaderSize + file->read(bytes.data() + kFormHeaderSize, uint32_t(bytes.size()) - kFormHeaderSize));
    }
    file->close();
    return load(name, bytes.data(), bytes.size(), fileSystem, scene);
}

std::unique_ptr<LwoFile> LwoFile::load(const std::string& name, const uint8_t* data, size_t size, Stream* fileSystem,
                                       Scene* scene)
{
    char text[1024];
    // The form type sits at bytes 8 to 11, after "FORM" and the length word.
    if (size < 12 || std::memcmp(data + 8, "LWO2", 4) != 0) {
        std::snprintf(text, sizeof text, "%s is not an LWO2 file!\n", name.c_str());
        reportError(text);
        return nullptr;
    }
    if (!scene || !scene->m_manager) {
        std::snprintf(text, sizeof text, "%s: objects load into a scene!\n", name.c_str());
        reportError(text);
        return nullptr;
    }
    LwoReader r(data, size);
    // A file that does not start as an IFF form is still read by its form
    // type, but its length word means nothing then: the walk goes to the
    // file's end, and the damage is worth a word.
    const bool form = std::memcmp(data, "FORM", 4) == 0;
    if (!form) {
        std::snprintf(text, sizeof text, "%s: it starts with \"%s\", not FORM!\n", name.c_str(),
                      LwoReader::idText(bigEndian32(data)).c_str());
        engineLog() << text << std::flush;
        reportWarning(text, "Error");
    }
    // The walk ends where the FORM says it does, or where the file does
    // when that comes first; either way a mismatch is worth a word.
    const uint64_t formEnd = uint64_t(8) + bigEndian32(data + 4);
    if (form && formEnd != size) {
        std::snprintf(text, sizeof text, "%s: its FORM holds %llu bytes, the file %llu after the FORM header!\n",
                      name.c_str(), static_cast<unsigned long long>(formEnd - 8),
                      static_cast<unsigned long long>(size - 8));
        engineLog() << text << std::flush;
        reportWarning(text, "Error");
        if (formEnd < size)
            r.setLimit(size_t(formEnd));
    }
    // Skips "FORM", the length and the form type.
    r.seek(12);
    LwoParse p(r, scene, fileSystem, name);
    while (!p.failed && !r.atLimit()) {
        const size_t at = r.tell();
        if (r.remaining() < 8) {
            p.fail("%s is truncated: %u bytes of a chunk header at offset %u!\n", name.c_str(),
                   unsigned(r.remaining()), unsigned(at));
            break;
        }
        const uint32_t id = r.id4();
        const uint32_t chunkSize = r.u4();
        const size_t start = r.tell();
        // The size is checked against the limit, not the whole buffer, so a chunk cannot run past
        // the form's end.
        if (chunkSize > r.remaining()) {
            p.fail("%s is truncated: chunk %s at offset %u needs %u bytes, %u are left!\n", name.c_str(),
                   LwoReader::idText(id).c_str(), unsigned(at), chunkSize, unsigned(r.remaining()));
            break;
        }
        const size_t end = start + chunkSize;
        const bool needsLayer = id == kPNTS || id == kPOLS || id == kPTAG || id == kVMAP || id == kVMAD;
        // The previous limit comes back here and is restored after the chunk. Until then no reader
        // can read past this chunk's end.
        const size_t outer = r.setLimit(end);
        // A layer chunk before any LAYR has nowhere to go, so it is skipped with an assertion.
        if (needsLayer && !p.current) {
            reportAssertion("\"loadLWO2: missing LAYR chunk!\"");
        } else {
            switch (id) {
            case kLAYR: readLayer(p); break;
            case kPNTS: readPoints(p); break;
            case kPOLS: readPolygons(p); break;
            case kTAGS: readTags(p); break;
            case kPTAG: readPolygonTags(p); break;
            case kVMAP: readVertexMap(p); break;
            case kVMAD: readDiscontinuousMap(p); break;
            case kENVL: readEnvelope(p); break;
            case kCLIP: readClip(p); break;
            case kSURF: readSurface(p); break;
            default: break;
            }
        }
        // A reader that ran past its chunk fails the whole file.
        if (!p.failed && r.isShort())
            p.fail("%s is damaged: chunk %s at offset %u ends inside a value!\n", name.c_str(),
                   LwoReader::idText(id).c_str(), unsigned(at));
        r.restoreLimit(outer);
        // Every chunk resumes at its end, after the pad byte of an odd size.
        r.seek(end + (chunkSize & 1));
    }
    if (p.failed)
        return nullptr;
    // Runs only after the walk, because a TAGS chunk may come after the PTAG chunks that use it.
    for (const auto& layer : p.layers)
        dropBrokenPolygons(p, *layer);
    p.reportDropped();

    // Each layer with at least one polygon whose tag names a blended surface is flagged, and the
    // mesh later reports that flag as its depth-sort flag. A layer already flagged is not searched
    // again.
    for (size_t tag = 0; tag < p.tags.size(); ++tag) {
        if (!p.tags[tag] || !p.tags[tag]->m_blended)
            continue;
        for (const auto& layer : p.layers) {
            if (layer->usesBlendedSurface)
                continue;
            for (const LwPolygon& polygon : layer->polygons)
                if (polygon.surface == int32_t(tag)) {
                    layer->usesBlendedSurface = 1;
                    break;
                }
        }
    }
    auto file = std::make_unique<LwoFile>();
    file->m_name = name;
    // Slots are indexed by layer number; numbers with no LAYR chunk stay null, and a repeated
    // number keeps the last layer read.
    file->m_layers.resize(size_t(p.highestLayer + 1));
    file->m_tagCount = int32_t(p.tags.size());
    file->m_tagSurfaces = p.tags;
    for (const auto& layer : p.layers) {
        // The layer's polygons, points and vertex maps are moved into the mesh, which leaves the
        // parse's layer emptied of them.
        auto mesh = std::make_unique<LwMesh>(scene ? scene->m_renderer : nullptr, file.get(),
                                             std::move(layer->polygons), std::move(layer->positions),
                                             std::move(layer->pointMaps));
        mesh->m_pivot = layer->pivot;
        mesh->m_layer = int32_t(layer->number);
        mesh->m_usesBlendedSurface = layer->usesBlendedSurface;
        mesh->m_name = meshName(name, *layer);
        file->m_layers[layer->number] = std::move(mesh);
    }
    return file;
}
