/*
 * Produces every output file for one level from its parameter file and its config record. It reads
 * and checks both, builds the centre line, terrain and meshes, draws the textures the meshes use,
 * and splits scenery and floors into tiles. From these it makes scene, object, collider, AI path,
 * map and picture data. Each file is added to an Output, whose write at the end receives the
 * output folder and a list of stale paths. makeLevel drives this sequence; the helpers validate
 * the record or render and encode pictures.
 */
#include "tools/trackgen/Level.h"

#include "game/app/GameConfig.h"
#include "tools/lib/PathWriter.h"
#include "tools/trackgen/ConfigFile.h"
#include "tools/trackgen/ObjectWriter.h"
#include "tools/trackgen/Output.h"
#include "tools/trackgen/Props.h"
#include "tools/trackgen/RaceFiles.h"
#include "tools/trackgen/Raster.h"
#include "tools/trackgen/SceneWriter.h"
#include "tools/trackgen/Track.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace track {

namespace {

// The folder the GUI reads its pictures from (the game's resource
// provider puts it before every GUI file name).
const char* const kMenuFolder = "D:\\Zoprax9\\menu\\";
// Pieces of the level's objects, so that what lies behind the camera is
// not drawn; beyond the track's surroundings one piece per side.
constexpr float kTileSize = 150.0f;
// Added to every side of the terrain's bounds before scenery and floors are split into tiles.
constexpr float kTileMargin = 60.0f;

// Looks the level up by the name in its parameter file. A missing record is reported against the
// parameter file's first line.
bool readRecord(const std::string& configPath, const LevelParams& params, LevelInfo& out, std::string& error)
{
    GameConfig config;
    if (!readConfig(configPath, config, error))
        return false;
    const LevelInfo* record = config.findLevel(params.name);
    if (!record) {
        error = params.file + ":1: " + configPath + " has no level named \"" + params.name + "\"";
        return false;
    }
    out = *record;
    return true;
}

// Keeps everything up to and including the last slash or backslash, so "a/b/c.x" gives "a/b/". A
// bare name gives an empty string.
std::string folderOf(const std::string& entry)
{
    const size_t cut = entry.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : entry.substr(0, cut + 1);
}

// Every map rectangle of the record must hold the track with its verges.
bool checkRects(const LevelInfo& record, const Terrain& terrain, const std::string& configPath, std::string& error)
{
    const struct {
        const char* what;
        const MapRect& rect;
    } rects[] = {{"minimap", record.minimapRect}, {"posmap", record.posmapRect}, {"colormap", record.colormapRect}};
    for (const auto& r : rects) {
        // A rectangle passes only if it reaches at least the terrain's bounds on all four sides
        // and spans more than 1 metre each way.
        if (r.rect.xmin <= terrain.x0() && r.rect.xmax >= terrain.x1() && r.rect.zmin <= terrain.z0() &&
            r.rect.zmax >= terrain.z1() && r.rect.xmax - r.rect.xmin > 1.0f && r.rect.zmax - r.rect.zmin > 1.0f)
            continue;
        // The suggested square is centred on the terrain, with its half side rounded up to tens
        // plus 10. Terrain x 0..300 and z 0..200 gives half 160, so x -10..310 and z -60..260.
        const float cx = std::round((terrain.x0() + terrain.x1()) * 0.5f);
        const float cz = std::round((terrain.z0() + terrain.z1()) * 0.5f);
        const float half = std::ceil(std::max(terrain.x1() - terrain.x0(), terrain.z1() - terrain.z0()) * 0.5f / 10.0f) * 10.0f + 10.0f;
        char text[256];
        std::snprintf(text, sizeof text,
                      ":0: the %s rectangle of level \"%s\" does not hold the track; xmin=\"%g\" xmax=\"%g\" "
                      "zmin=\"%g\" zmax=\"%g\" would",
                      r.what, record.name.c_str(), double(cx - half), double(cx + half), double(cz - half),
                      double(cz + half));
        error = configPath + text;
        return false;
    }
    return true;
}

// Lowercases the name and turns backslashes into slashes, so names compare regardless of case or
// separator.
std::string normalised(std::string entry)
{
    for (char& c : entry)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return entry;
}

// The record's names must keep the level's files in its own folder: the
// folder is emptied before each run.
bool checkNames(const LevelInfo& r, const std::string& configPath, std::string& error)
{
    const std::string folder = normalised(r.objectPath);
    // The object folder must end in a slash, be longer than 3 characters and hold no "..". The
    // scene, posmap and colormap must lie directly in it, and aiPath must equal it.
    const bool ownFolder = folder.size() > 3 && folder.back() == '/' && normalised(folderOf(r.filename)) == folder &&
                           normalised(r.aiPath) == folder && normalised(folderOf(r.posmap)) == folder &&
                           normalised(folderOf(r.colormap)) == folder && folder.find("..") == std::string::npos;
    // The three GUI pictures must be non-empty bare names, because they are written under
    // kMenuFolder.
    const bool plainPictures = !r.minimap.empty() && !r.loadingscreen.empty() && !r.menuimage.empty() &&
                               r.minimap.find_first_of("/\\") == std::string::npos &&
                               r.loadingscreen.find_first_of("/\\") == std::string::npos &&
                               r.menuimage.find_first_of("/\\") == std::string::npos;
    if (ownFolder && plainPictures)
        return true;
    error = configPath + ":0: level \"" + r.name +
            "\" must keep its scene, AI files, maps and objects in its own folder (objectfiles path) and name "
            "its minimap, loading screen and menu image without a folder";
    return false;
}

WorldRect worldRect(const MapRect& r) { return {r.xmin, r.xmax, r.zmin, r.zmax}; }

std::vector<uint8_t> ppm(const Picture& p)
{
    // A binary P6 header, then rows from the top, three bytes per pixel as toByte gives them.
    const std::string header = "P6\n" + std::to_string(p.width()) + " " + std::to_string(p.height()) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const Rgb c = p.get(x, y);
            out.insert(out.end(), {toByte(c.r), toByte(c.g), toByte(c.b)});
        }
    return out;
}

Vector3 towardSun(const LevelParams& p)
{
    const float h = radians(p.sunHeading), e = radians(p.sunElevation);
    // A unit vector toward the sun, from a heading around y (0 along +z) and an elevation above
    // the horizon. Heading 90 with elevation 0 gives (1, 0, 0).
    return Vector3(std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e));
}

Picture view(const LevelModel& level, const LevelParams& params, const std::vector<const Picture*>& textures,
             const ViewPoint& at, int width, int height)
{
    // Lighting takes its sun, ambient and fog from the parameters. The sky is added first, then
    // the scenery, then each floor class.
    Lighting light;
    light.towardSun = towardSun(params);
    light.sun = params.sunColour * params.sunIntensity;
    light.ambient = params.ambientColour * params.ambientIntensity;
    light.fog = params.horizon;
    light.fogStart = params.fogStart;
    light.fogEnd = params.fogEnd;
    Rasteriser r(width, height, at, light);
    r.add(level.sky, level.materials, textures, false);
    r.add(level.scenery, level.materials, textures, true);
    for (const auto& [cls, mesh] : level.floors)
        r.add(mesh, level.materials, textures, true);
    return r.render();
}

} // namespace

bool makeLevel(const std::string& paramsPath, const std::string& configPath, const std::filesystem::path& outDir,
               const std::filesystem::path& scratch, std::string& error, LevelStats* stats)
{
    LevelParams params;
    if (!readParams(paramsPath, params, error))
        return false;
    LevelInfo record;
    if (!readRecord(configPath, params, record, error))
        return false;
    if (!checkNames(record, configPath, error))
        return false;
    // The lane count must match the record. The message cites the lanes statement, or the first
    // line when there is none.
    if (int(params.lanes.size()) != record.lanes) {
        error = paramsPath + ":" + std::to_string(params.lanesLine ? params.lanesLine : 1) + ": the level has " +
                std::to_string(params.lanes.size()) + " lanes but its record in config.xml says " +
                std::to_string(record.lanes);
        return false;
    }
    Centreline line;
    if (!line.build(params, error))
        return false;

    LevelModel level;
    for (const Paintwork& p : params.paints) {
        // The grid's stretch of road is painted with the road.
        for (const std::string& name : {p.material, std::string(p.material == "road" ? "gridroad" : "")}) {
            if (name.empty())
                continue;
            // The paint sets the material's colour and paint base. The accent is replaced only
            // when the paint has one.
            Material& m = level.materials.at(level.id(name));
            m.colour = p.base;
            m.paint.base = p.base;
            if (p.hasAccent)
                m.paint.accent = p.accent;
        }
    }
    const Terrain terrain(params, line);
    // The terrain is built from the spline's line before an arena's line is laid on its stand
    // height. layOn recomputes the frames, so every step after this sees the laid line.
    if (params.road == "none")
        line.layOn([&](float x, float z) { return terrain.standHeight(x, z); });
    if (!checkRects(record, terrain, configPath, error))
        return false;
    // The track, scenery, race markers and terrain fill the level in this order, all before any
    // texture is drawn.
    buildTrack(level, params, line, terrain);
    placeScenery(level, params, line, terrain);
    placeRaceMarkers(level, params, line, terrain);
    terrain.build(level);

    // The textures of the materials the level uses, drawn once.
    const std::string folder = record.objectPath;
    // Only materials used by some polygon of the scenery, sky or floors get a texture; the wall
    // and reset meshes are not marked.
    std::vector<bool> used(level.materials.size(), false);
    auto mark = [&](const Mesh& m) {
        for (const Mesh::Polygon& p : m.polygons())
            used[p.material] = true;
    };
    mark(level.scenery);
    mark(level.sky);
    for (const auto& [cls, mesh] : level.floors)
        mark(mesh);
    Output out;
    std::vector<Picture> pictures(level.materials.size());
    std::vector<const Picture*> textures(level.materials.size(), nullptr);
    const uint32_t seed = hashName(params.name.c_str());
    for (size_t i = 0; i < used.size(); ++i) {
        const Material& m = level.materials.at(uint16_t(i));
        if (!used[i])
            continue;
        // The sky gets its own drawing and JPEG quality 92. Materials with a kind get a texture
        // seeded with the level seed plus their index. Any other material gets no picture and
        // keeps a null texture.
        if (m.name == "sky")
            pictures[i] = drawSky(params.zenith, params.horizon, params.clouds, seed, params.sunHeading, params.sunElevation,
                                  params.sunColour);
        else if (!m.kind.empty())
            pictures[i] = materialTexture(m, seed + uint32_t(i));
        else
            continue;
        // The pointer stays valid because pictures is sized once above and never resized.
        textures[i] = &pictures[i];
        out.add(textureEntry(m, folder), pictures[i].jpeg(m.name == "sky" ? 92 : 88));
    }

    // The objects: scenery in tiles with the sky last, floors by class and
    // tile, and the hidden colliders under the names the debug console
    // knows.
    SceneObjects objects;
    objects.scenery = folder + params.name + ".lwo";
    objects.floor = folder + params.name + "_floor.lwo";
    objects.floorCollider = folder + "colmesh_floor_fahrbahn.lwo";
    objects.walls = folder + "colmesh.lwo";
    objects.reset = folder + "colreset.lwo";
    // Tile bounds are the terrain's bounds grown by kTileMargin. Scenery, collider floors and
    // drawn floors all use the same tiling.
    const float tx0 = terrain.x0() - kTileMargin, tz0 = terrain.z0() - kTileMargin;
    const float tx1 = terrain.x1() + kTileMargin, tz1 = terrain.z1() + kTileMargin;
    std::vector<Mesh> sceneryTiles = level.scenery.splitIntoTiles(kTileSize, tx0, tz0, tx1, tz1);
    std::vector<const Mesh*> layers;
    for (const Mesh& m : sceneryTiles)
        layers.push_back(&m);
    // sceneryLayers counts only the scenery tiles; the sky is pushed after them as the last layer.
    objects.sceneryLayers = int(layers.size());
    layers.push_back(&level.sky);
    out.add(objects.scenery, writeObject(layers, level.materials, folder));
    std::vector<Mesh> floorTiles;
    for (const auto& [cls, mesh] : level.floors)
        for (Mesh& tile : mesh.splitIntoTiles(kTileSize, tx0, tz0, tx1, tz1)) {
            floorTiles.push_back(std::move(tile));
            // floorClasses gets one entry per tile, in the same order as floorTiles, so collider
            // layer k has class floorClasses[k].
            objects.floorClasses.push_back(cls);
        }
    layers.clear();
    for (const Mesh& m : floorTiles)
        layers.push_back(&m);
    // The collider keeps every floor polygon; only the drawn floor below leaves ground out.
    out.add(objects.floorCollider, writeHiddenObject(layers, "colmesh floor fahrbahn"));
    // The floor that is drawn leaves out the ground the track covers: the
    // road, kerbs and verges lie over it and their edges hang down past it,
    // so each view would only shade it to paint over it again.
    const uint16_t groundMaterial = level.id(params.ground);
    std::vector<Mesh> shownTiles;
    for (const auto& [cls, mesh] : level.floors) {
        // Drops polygons of the ground material whose corners the terrain reports as hidden under
        // the track. Polygons of other materials stay.
        const Mesh shown = mesh.without([&](uint16_t material, const std::vector<Vector3>& corners) {
            return material == groundMaterial && terrain.hiddenUnderTrack(corners);
        });
        for (Mesh& tile : shown.splitIntoTiles(kTileSize, tx0, tz0, tx1, tz1))
            shownTiles.push_back(std::move(tile));
    }
    layers.clear();
    for (const Mesh& m : shownTiles)
        layers.push_back(&m);
    objects.floorLayers = int(layers.size());
    out.add(objects.floor, writeObject(layers, level.materials, folder));
    out.add(objects.walls, writeHiddenObject(level.walls, "colmesh"));
    out.add(objects.reset, writeHiddenObject(level.reset, "colreset"));
    out.add(record.filename, levelScene(level, params, objects));

    // The computer drivers' lines, on the road surface as built. The spare
    // flag keeps their heights: the race's floor probe takes the last floor
    // a ray meets from below, which is the ground under the road as often as
    // the road.
    const std::vector<std::vector<Vector3>> paths = lanePaths(params, line);
    for (size_t i = 0; i < paths.size(); ++i) {
        char name[16];
        // Names are path01.dat, path02.dat and so on in the AI folder, numbered from 1.
        std::snprintf(name, sizeof name, "path%02d.dat", int(i + 1));
        PathFile file = makePath(paths[i], true);
        file.spareFlag = 1;
        out.add(record.aiPath + name, writePathFile(file));
    }
    // The posmap is 256 pixels, the colormap 128 and the minimap 256, each over its record's
    // rectangle.
    out.add(record.posmap, positionMap(line, worldRect(record.posmapRect), 256));
    out.add(record.colormap, colourMap(level, params, worldRect(record.colormapRect), 128).bmp());
    out.add(kMenuFolder + record.minimap, minimap(level, params, line, worldRect(record.minimapRect), 256).png());

    // The pictures: the loading screen's, drawn for a 1920 x 1080 display,
    // and the menu's, from the file's two views.
    const Section& grid = line.at(line.length() - 30.0f);
    ViewPoint shot;
    if (params.shot.set) {
        shot.eye = params.shot.eye;
        shot.target = params.shot.target;
    } else if (params.road == "none") {
        // An arena from high over its rim.
        const Vector3 middle((terrain.x0() + terrain.x1()) * 0.5f, 0.0f, (terrain.z0() + terrain.z1()) * 0.5f);
        const float span = std::max(terrain.x1() - terrain.x0(), terrain.z1() - terrain.z0());
        // The arena eye sits off to the −x, −z side at 0.42 of the span above the middle's ground,
        // aimed at that ground point.
        shot.eye = middle + Vector3(-0.45f * span, 0.42f * span + terrain.standHeight(middle.x, middle.z), -0.55f * span);
        shot.target = middle + Vector3(0.0f, terrain.standHeight(middle.x, middle.z), 0.0f);
    } else {
        // The default eye is 10 metres beyond the grid's left edge and 9 metres up. It looks at
        // the centre 30 metres past the finish line.
        shot.eye = grid.at(grid.width * 0.5f + 10.0f) + Vector3(0.0f, 9.0f, 0.0f);
        shot.target = line.at(30.0f).centre;
    }
    out.add(kMenuFolder + record.loadingscreen, view(level, params, textures, shot, 1920, 1080).jpeg(85));
    // The menu view reuses the loading screen's camera unless the parameters set one of their own.
    ViewPoint menuShot = shot;
    if (params.menuShot.set) {
        menuShot.eye = params.menuShot.eye;
        menuShot.target = params.menuShot.target;
    }
    // The menu picture is a 640 × 360 PPM written under the scratch folder.
    out.add((scratch / (record.menuimage + ".ppm")).string(), ppm(view(level, params, textures, menuShot, 640, 360)));

    const std::vector<std::string> stale = {folderOf(record.filename), folder, kMenuFolder + record.minimap,
                                            kMenuFolder + record.loadingscreen};
    // Stale covers the scene's folder, the object folder and the two pictures under kMenuFolder.
    if (!out.write(outDir, stale, error))
        return false;
    if (stats) {
        stats->bytes = out.totalBytes();
        stats->triangles = level.scenery.triangleCount() + level.sky.triangleCount();
        for (const auto& [cls, mesh] : level.floors)
            stats->floorTriangles += mesh.triangleCount();
        // floorTriangles is summed over the floor classes and then added to the scenery and sky
        // triangles.
        stats->triangles += stats->floorTriangles;
        stats->length = line.length();
    }
    return true;
}

} // namespace track
