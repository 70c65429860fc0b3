/*
 * Turns meshes into LWO2 object bytes through Lwo2Writer, always in the order tags, layers,
 * surfaces and then finish. writeObject numbers only the materials the meshes actually use, in
 * order of first appearance, and names a tag after each. For every mesh, layerOf builds a Layer of
 * merged points, UV entries and polygons whose tags index that list. One surface per used material
 * follows, and textured ones also get an image clip. writeHiddenObject takes the same path with a
 * single tag, no UV map and one transparent surface.
 */
#include "tools/trackgen/ObjectWriter.h"

#include "tools/lib/Lwo2Writer.h"

#include <cstring>
#include <map>
#include <tuple>

namespace track {

namespace {

constexpr char kUvMap[] = "uv";

// One layer in the form Lwo2Writer takes: uvs pairs a point index with its (u, v), polygons hold
// point indices, and tags runs parallel to polygons.
struct Layer {
    std::vector<std::array<float, 3>> points;
    std::vector<std::pair<uint32_t, std::vector<float>>> uvs;
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<uint16_t> tags;
};

// Points shared by corners with the same place and UV, so the mesh build
// smooths across them.
Layer layerOf(const Mesh& mesh, const std::vector<int>& tagOf, const MaterialSet* materials)
{
    Layer out;
    // UV is part of the key, so corners at one place but with different UVs (a texture seam) stay
    // separate points.
    std::map<std::tuple<float, float, float, float, float>, uint32_t> index;
    for (const Mesh::Polygon& p : mesh.polygons()) {
        std::vector<uint32_t> corners;
        // UVs are divided by the material's tile: with tile 2, a corner at u = 4 becomes u = 2.
        // Without materials, tile is 1.
        const float tile = materials ? materials->at(p.material).tile : 1.0f;
        for (uint32_t i = 0; i < p.count; ++i) {
            const MeshVertex& v = mesh.vertices()[p.first + i];
            const float u = v.u / tile, w = v.v / tile;
            const auto key = std::make_tuple(v.p.x, v.p.y, v.p.z, u, w);
            auto it = index.find(key);
            if (it == index.end()) {
                it = index.emplace(key, uint32_t(out.points.size())).first;
                out.points.push_back({v.p.x, v.p.y, v.p.z});
                // A UV is recorded only when its point is created, which is enough because every
                // later corner that finds this point has the same UV.
                if (materials)
                    out.uvs.push_back({it->second, {u, w}});
            }
            corners.push_back(it->second);
        }
        out.polygons.push_back(std::move(corners));
        // tagOf must hold a tag index for every material these polygons use.
        out.tags.push_back(uint16_t(tagOf[p.material]));
    }
    return out;
}

} // namespace

std::string textureEntry(const Material& material, const std::string& folder)
{
    // A plain-colour material has an empty kind. "sky" is the exception and always gets sky.jpg.
    if (material.kind.empty() && material.name != "sky")
        return {};
    // Clip names are written with '/' throughout: the object loader puts a
    // '/' behind a drive's colon, so "D:\x" would become "D:/\x".
    std::string entry = folder + (material.name == "sky" ? "sky.jpg" : "tex_" + material.name + ".jpg");
    for (char& c : entry)
        if (c == '\\')
            c = '/';
    return entry;
}

std::vector<uint8_t> writeObject(const std::vector<const Mesh*>& layers, const MaterialSet& materials,
                                 const std::string& folder)
{
    // tagOf is indexed by material number, so every material number in the meshes must be below
    // materials.size(). A value of -1 means the material is not used yet.
    std::vector<int> tagOf(materials.size(), -1);
    std::vector<uint16_t> used;
    for (const Mesh* mesh : layers)
        for (const Mesh::Polygon& p : mesh->polygons())
            if (tagOf[p.material] < 0) {
                // Tags are numbered across all layers in order of first use. Polygons with
                // materials 7, 3, 7 give tagOf[7] = 0, tagOf[3] = 1 and used = {7, 3}.
                tagOf[p.material] = int(used.size());
                used.push_back(p.material);
            }
    Lwo2Writer w;
    std::vector<std::string> names;
    for (uint16_t id : used)
        names.push_back(materials.at(id).name);
    // Tag i names materials.at(used[i]), the same order in which the surfaces are written below.
    w.tags(names);
    for (size_t i = 0; i < layers.size(); ++i) {
        const Layer l = layerOf(*layers[i], tagOf, &materials);
        w.layer(uint32_t(i));
        w.points(l.points);
        w.vmap("TXUV", 2, kUvMap, l.uvs);
        w.polygons(l.polygons);
        w.polygonTags(l.tags);
    }
    // The clips come first: a surface's block names its image by index.
    std::vector<Lwo2Surface> surfaces;
    uint32_t clip = 0;
    for (uint16_t id : used) {
        const Material& m = materials.at(id);
        Lwo2Surface s;
        s.name = m.name;
        s.color = {m.colour.r, m.colour.g, m.colour.b};
        // A material with luminosity at 1 or above gets no diffuse, so the light falling on it
        // does not change it.
        s.values = {{"DIFF", m.luminosity >= 1.0f ? 0.0f : 1.0f},
                    {Lwo2Specularity, m.specular},
                    {"GLOS", m.glossiness},
                    {"LUMI", m.luminosity}};
        // The material gives smoothing in degrees, and the surface stores it in radians.
        s.smoothing = radians(m.smoothing);
        s.sides = 1;
        const std::string picture = textureEntry(m, folder);
        if (!picture.empty()) {
            // Clips are numbered from 1 because of the pre-increment, and only textured materials
            // take a number.
            w.clipStill(++clip, picture);
            Lwo2Block b;
            b.projection = 5;
            b.axis = -1;
            b.image = int(clip);
            b.vmap = kUvMap;
            b.wrapU = 1;
            b.wrapV = m.edgeClamp ? 3 : 1;
            // Filtered and mipmapped: the engine samples the nearest texel
            // of the full picture otherwise, which shimmers at a distance.
            b.pixelBlending = 1;
            b.aast = 1.0f;
            s.blocks.push_back(b);
            // The picture multiplies the surface's colour.
            s.color = {1.0f, 1.0f, 1.0f};
        }
        surfaces.push_back(std::move(s));
    }
    for (const Lwo2Surface& s : surfaces)
        w.surface(s);
    return w.finish();
}

std::vector<uint8_t> writeHiddenObject(const Mesh& mesh, const std::string& surface)
{
    return writeHiddenObject(std::vector<const Mesh*>{&mesh}, surface);
}

std::vector<uint8_t> writeHiddenObject(const std::vector<const Mesh*>& layers, const std::string& surface)
{
    Lwo2Writer w;
    w.tags({surface});
    // 65536 entries cover every uint16_t material number, and each one maps to tag 0, the single
    // surface.
    std::vector<int> tagOf(65536, 0);
    for (size_t i = 0; i < layers.size(); ++i) {
        // With no materials, no UVs are written and tile stays 1. UVs still form part of the point
        // key.
        const Layer l = layerOf(*layers[i], tagOf, nullptr);
        w.layer(uint32_t(i));
        w.points(l.points);
        w.polygons(l.polygons);
        w.polygonTags(l.tags);
    }
    Lwo2Surface s;
    s.name = surface;
    s.color = {1.0f, 0.2f, 0.8f};
    s.values = {{"DIFF", 1.0f}, {"TRAN", 1.0f}};
    s.sides = 3;
    w.surface(s);
    return w.finish();
}

} // namespace track
