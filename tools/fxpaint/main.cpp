// fxpaint: the race's particle pictures and soft masks of our data set.
//
//   fxpaint EFFECTS.txt OUTDIR
//
// EFFECTS.txt (data/effects/particles.txt) lists one picture a line, by the
// archive entry name the game asks for; each is written below OUTDIR under
// that name with the drive as a folder (D:\Zoprax9\x.bmp -> OUTDIR/D/Zoprax9/x.bmp):
//   particle ENTRY look=LOOK colour=RRGGBB shade=RRGGBB light=RRGGBB seed=N
//           [bits=RRGGBB] [opacity=F] [lumps=N]
//       a 64 x 64 24-bit BMP of one particle and beside it ENTRY with
//       "_alpha" before ".bmp": its coverage, black where the particle is
//       solid and white where it is clear, as the game's alpha pictures go.
//       LOOK is dust (a grainy puff), smoke (a soft, lumpy puff), snow (a
//       powdery puff with glinting flakes), grass (a thin puff of earth
//       with torn blades and clods in the bits colour) or cloud (a fluffy
//       cloud filling the picture, which carries no alpha picture: only
//       the colour picture is written).
//   mask ENTRY shape=SHAPE seed=N [opacity=F]
//       a 64 x 64 24-bit grey BMP, black where solid and white where clear:
//       SHAPE puff is a round, lumpy puff; shadow a rounded oblong whose
//       edge fades out.
// Every picture is drawn four times larger and averaged down, its particle
// kept off the picture's edge so that a quad never shows a seam. The colour
// picture carries the particle's own colour under its clear parts too: the
// filtering at its rim mixes in no black. Blank lines and lines from "#" on
// are skipped.
#include "tools/lib/EntryPath.h"
#include "tools/lib/ImageWriters.h"
#include "tools/lib/Rng.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr int kFine = 4; // drawn at kSize x kFine, then averaged
constexpr int kDrawn = kSize * kFine;
constexpr float kPi = 3.14159265358979f;

struct Colour {
    float r = 0, g = 0, b = 0;
};
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Colour mix(Colour a, Colour b, float t) { return a + (b + a * -1.0f) * t; }

Colour colourOf(uint32_t rgb)
{
    return {float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float smooth(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// The pictures' generator: the look's seed spread over the state and a few
// steps taken, so that neighbouring seeds start far apart.
Rng pictureRng(uint32_t seed)
{
    Rng rng(seed * 2654435761u);
    for (int i = 0; i < 4; ++i)
        rng.next();
    return rng;
}

float lattice(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float valueNoise(float x, float y, uint32_t seed)
{
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float tx = smooth(0, 1, x - fx), ty = smooth(0, 1, y - fy);
    const float a = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * tx;
    const float b = lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * tx;
    return a + (b - a) * ty;
}

// Noise in 0..1 over a few octaves, x and y in pictures (1 = the width).
float fbm(float x, float y, float cells, int octaves, uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(x * cells, y * cells, seed + uint32_t(o) * 101u) * weight;
        total += weight;
        cells *= 2.0f;
        weight *= 0.5f;
    }
    return sum / total;
}

// A picture in floats, drawn large: colour and coverage per sample.
struct Canvas {
    std::vector<Colour> colour = std::vector<Colour>(size_t(kDrawn) * kDrawn);
    std::vector<float> cover = std::vector<float>(size_t(kDrawn) * kDrawn, 0.0f);

    size_t at(int x, int y) const { return size_t(y) * kDrawn + size_t(x); }
    // Lays `c` over the sample with coverage `a`.
    void blend(int x, int y, Colour c, float a)
    {
        if (x < 0 || y < 0 || x >= kDrawn || y >= kDrawn || a <= 0.0f)
            return;
        const size_t i = at(x, y);
        const float under = cover[i] * (1.0f - a);
        const float out = a + under;
        colour[i] = out > 0.0f ? (c * a + colour[i] * under) * (1.0f / out) : c;
        cover[i] = out;
    }
};

// One round lump of a puff: centre and radius in pictures.
struct Lump {
    float x, y, r;
};

std::vector<Lump> lumpsOf(Rng& rng, int count, float spread, float radius)
{
    std::vector<Lump> lumps;
    // The biggest in the middle, the others round it, all inside the
    // picture with a margin.
    lumps.push_back({0.5f + rng.range(-0.03f, 0.03f), 0.5f + rng.range(-0.03f, 0.03f), radius});
    for (int i = 1; i < count; ++i) {
        const float a = rng.range(0.0f, 2.0f * kPi), d = rng.range(0.35f, 1.0f) * spread;
        const float r = radius * rng.range(0.45f, 0.8f);
        const float x = std::clamp(0.5f + std::cos(a) * d, 0.06f + r, 0.94f - r);
        const float y = std::clamp(0.5f + std::sin(a) * d, 0.06f + r, 0.94f - r);
        lumps.push_back({x, y, r});
    }
    return lumps;
}

// How solid a puff of these lumps is at (x, y), 0..1, and its height (for
// the light): lumps join softly, each solid in its middle and fading out.
float puffDensity(const std::vector<Lump>& lumps, float x, float y, float softness, float& height)
{
    float clear = 1.0f;
    height = 0.0f;
    for (const Lump& l : lumps) {
        const float d = std::hypot(x - l.x, y - l.y) / l.r;
        if (d >= 1.0f)
            continue;
        clear *= 1.0f - smooth(1.0f, softness, d);
        // Summed rather than the highest, so that no ridge shows where
        // two lumps meet.
        height += (1.0f - d * d) * (1.0f - d * d) * l.r;
    }
    return 1.0f - clear;
}

struct Look {
    std::string name;
    Colour colour, shade, light, bits;
    uint32_t seed = 1;
    float opacity = 1.0f;
    int lumps = 6;
};

// A puff lit from the upper left: light on the lumps' tops, shade under
// them, and noise that breaks the edge and the inside up.
void drawPuff(Canvas& canvas, const Look& look, float spread, float radius, float softness, float noiseCells,
              float noiseDepth, float grain)
{
    Rng rng = pictureRng(look.seed);
    const std::vector<Lump> lumps = lumpsOf(rng, look.lumps, spread, radius);
    const uint32_t seed = look.seed * 7919u;
    for (int y = 0; y < kDrawn; ++y)
        for (int x = 0; x < kDrawn; ++x) {
            const float u = (float(x) + 0.5f) / kDrawn, v = (float(y) + 0.5f) / kDrawn;
            float height = 0.0f;
            // The noise moves the edge in and out as well as thinning the
            // inside.
            const float n = fbm(u, v, noiseCells, 4, seed);
            const float wobble = (n - 0.5f) * 0.08f;
            float density = puffDensity(lumps, u + wobble, v - wobble, softness, height);
            density *= 1.0f - noiseDepth + noiseDepth * smooth(0.2f, 0.75f, n);
            if (density <= 0.0f)
                continue;
            // The light from the upper left of the picture, on the height.
            float hl = 0.0f, hr = 0.0f;
            puffDensity(lumps, u - 0.02f + wobble, v - 0.02f - wobble, softness, hl);
            puffDensity(lumps, u + 0.02f + wobble, v + 0.02f - wobble, softness, hr);
            const float lit = clamp01(0.55f + (hr - hl) * 2.5f + (n - 0.5f) * 0.5f);
            Colour c = lit < 0.5f ? mix(look.shade, look.colour, lit * 2.0f)
                                  : mix(look.colour, look.light, (lit - 0.5f) * 2.0f);
            if (grain > 0.0f) {
                const float g = lattice(x / 5, y / 5, seed + 17u) - 0.5f;
                c = c * (1.0f + g * grain);
            }
            canvas.blend(x, y, c, clamp01(density * look.opacity));
        }
}

// A torn grass blade: a thin, curved, tapering sliver from (x, y) along
// `angle`, `length` and `width` in pictures.
void drawBlade(Canvas& canvas, float x, float y, float angle, float length, float width, float bend, Colour c,
               Colour tip)
{
    const int steps = 64;
    for (int s = 0; s < steps; ++s) {
        const float t = (float(s) + 0.5f) / steps;
        const float a = angle + bend * t;
        const float px = x + std::cos(angle) * length * t + std::cos(a + kPi / 2) * bend * length * t * t * 0.3f;
        const float py = y + std::sin(angle) * length * t + std::sin(a + kPi / 2) * bend * length * t * t * 0.3f;
        const float half = width * 0.5f * (1.0f - t * 0.85f);
        const int cx = int(px * kDrawn), cy = int(py * kDrawn), rad = int(half * kDrawn) + 2;
        const Colour shade = mix(c, tip, t);
        for (int dy = -rad; dy <= rad; ++dy)
            for (int dx = -rad; dx <= rad; ++dx) {
                const float d = std::hypot(float(dx), float(dy)) / (half * kDrawn);
                if (d <= 1.0f)
                    canvas.blend(cx + dx, cy + dy, shade * (0.9f + 0.1f * (1.0f - d)), 1.0f);
            }
    }
}

// A small solid blob: a clod of earth or a flake of snow.
void drawBlob(Canvas& canvas, float x, float y, float r, Colour c, Colour light, uint32_t seed)
{
    const int cx = int(x * kDrawn), cy = int(y * kDrawn), rad = int(r * kDrawn * 1.3f) + 1;
    for (int dy = -rad; dy <= rad; ++dy)
        for (int dx = -rad; dx <= rad; ++dx) {
            const float a = std::atan2(float(dy), float(dx));
            const float edge = r * kDrawn * (0.8f + 0.35f * valueNoise(a * 1.5f + 10.0f, 0.5f, seed));
            const float d = std::hypot(float(dx), float(dy));
            if (d > edge)
                continue;
            const float lit = clamp01(0.5f - (float(dx) + float(dy)) / (2.0f * edge));
            canvas.blend(cx + dx, cy + dy, mix(c, light, lit), clamp01((edge - d) / 2.0f));
        }
}

// A four-pointed glint: the sparkle of a snow crystal.
void drawGlint(Canvas& canvas, float x, float y, float r, Colour c)
{
    const int cx = int(x * kDrawn), cy = int(y * kDrawn), rad = int(r * kDrawn);
    for (int dy = -rad; dy <= rad; ++dy)
        for (int dx = -rad; dx <= rad; ++dx) {
            const float ax = std::fabs(float(dx)) / float(rad), ay = std::fabs(float(dy)) / float(rad);
            const float arm = std::max(clamp01(1.0f - ay * 8.0f) * (1.0f - ax), clamp01(1.0f - ax * 8.0f) * (1.0f - ay));
            const float core = clamp01(1.0f - std::hypot(ax, ay) * 3.0f);
            canvas.blend(cx + dx, cy + dy, c, clamp01(std::max(arm, core)));
        }
}

void drawParticle(Canvas& canvas, const std::string& kind, const Look& look)
{
    Rng rng = pictureRng(look.seed * 31u + 5u);
    if (kind == "dust") {
        drawPuff(canvas, look, 0.2f, 0.3f, 0.3f, 5.0f, 0.35f, 0.18f);
    } else if (kind == "smoke") {
        drawPuff(canvas, look, 0.22f, 0.28f, 0.3f, 4.0f, 0.3f, 0.0f);
    } else if (kind == "snow") {
        drawPuff(canvas, look, 0.2f, 0.28f, 0.2f, 6.0f, 0.4f, 0.0f);
        for (int i = 0; i < 9; ++i) {
            const float a = rng.range(0.0f, 2.0f * kPi), d = rng.range(0.12f, 0.36f);
            const float x = 0.5f + std::cos(a) * d, y = 0.5f + std::sin(a) * d;
            if (i % 3 == 0)
                drawGlint(canvas, x, y, rng.range(0.04f, 0.07f), look.light);
            else
                drawBlob(canvas, x, y, rng.range(0.012f, 0.025f), look.colour, look.light, look.seed + uint32_t(i));
        }
    } else if (kind == "grass") {
        // A thin veil of earth behind the bits torn out of the turf.
        Look veil = look;
        veil.opacity = look.opacity * 0.55f;
        drawPuff(canvas, veil, 0.16f, 0.26f, 0.1f, 5.0f, 0.5f, 0.3f);
        for (int i = 0; i < 3; ++i) {
            const float a = rng.range(0.0f, 2.0f * kPi), d = rng.range(0.05f, 0.22f);
            drawBlob(canvas, 0.5f + std::cos(a) * d, 0.5f + std::sin(a) * d, rng.range(0.025f, 0.045f), look.shade,
                     look.colour, look.seed + uint32_t(i));
        }
        const int blades = 6 + int(look.seed % 4);
        for (int i = 0; i < blades; ++i) {
            const float a = rng.range(0.0f, 2.0f * kPi), d = rng.range(0.0f, 0.2f);
            const float x = 0.5f + std::cos(a) * d, y = 0.5f + std::sin(a) * d;
            const float length = rng.range(0.16f, 0.3f), angle = rng.range(0.0f, 2.0f * kPi);
            const float endX = x + std::cos(angle) * length, endY = y + std::sin(angle) * length;
            // Kept off the picture's edge.
            if (endX < 0.08f || endX > 0.92f || endY < 0.08f || endY > 0.92f)
                continue;
            const Colour blade = look.bits * rng.range(0.75f, 1.1f);
            drawBlade(canvas, x, y, angle, length, rng.range(0.035f, 0.055f), rng.range(-0.8f, 0.8f), blade,
                      mix(blade, look.light, 0.5f));
        }
    } else if (kind == "cloud") {
        Look puffy = look;
        drawPuff(canvas, puffy, 0.3f, 0.3f, 0.45f, 3.0f, 0.25f, 0.0f);
    }
}

// The mask's coverage at (u, v), 0..1.
float maskCover(const std::string& shape, const std::vector<Lump>& lumps, float u, float v, uint32_t seed)
{
    if (shape == "puff") {
        float height = 0.0f;
        const float n = fbm(u, v, 4.0f, 3, seed);
        return puffDensity(lumps, u + (n - 0.5f) * 0.06f, v, 0.15f, height) * (0.75f + 0.25f * n);
    }
    // shadow: a rounded oblong filling most of the picture, darkest under
    // the kart's middle.
    const float dx = std::max(0.0f, std::fabs(u - 0.5f) - 0.2f), dy = std::max(0.0f, std::fabs(v - 0.5f) - 0.26f);
    const float d = std::hypot(dx, dy);
    return 1.0f - smooth(0.02f, 0.2f, d);
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return !bytes.empty() && bool(out);
}

std::vector<uint8_t> bmpOf(const std::vector<uint32_t>& pixels)
{
    BmpLayout layout;
    layout.width = layout.height = kSize;
    return writeBmp(layout, {}, pixels);
}

uint32_t packed(Colour c)
{
    auto byte = [](float v) { return uint32_t(std::lround(clamp01(v) * 255.0f)); };
    return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Averages the canvas down: the colour weighted by coverage (clear samples
// take the particle's own colour), and the coverage.
void shrink(const Canvas& canvas, Colour clearColour, std::vector<uint32_t>& colour, std::vector<uint32_t>& alpha)
{
    colour.assign(size_t(kSize) * kSize, 0);
    alpha.assign(size_t(kSize) * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Colour sum;
            float cover = 0.0f;
            for (int sy = 0; sy < kFine; ++sy)
                for (int sx = 0; sx < kFine; ++sx) {
                    const size_t i = canvas.at(x * kFine + sx, y * kFine + sy);
                    sum = sum + canvas.colour[i] * canvas.cover[i];
                    cover += canvas.cover[i];
                }
            const float a = cover / float(kFine * kFine);
            // Thin rims take the particle's colour rather than their own
            // few samples alone.
            const Colour c = cover > 0.0f ? mix(clearColour, sum * (1.0f / cover), smooth(0.0f, 0.25f, a)) : clearColour;
            colour[size_t(y) * kSize + x] = packed(c);
            const uint32_t clear = packed({1.0f - a, 1.0f - a, 1.0f - a});
            alpha[size_t(y) * kSize + x] = clear;
        }
}

std::string alphaName(const std::string& entry)
{
    const size_t dot = entry.rfind('.');
    return dot == std::string::npos ? entry + "_alpha" : entry.substr(0, dot) + "_alpha" + entry.substr(dot);
}

bool parseColour(const std::string& text, Colour& out)
{
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = colourOf(uint32_t(std::stoul(text, nullptr, 16)));
    return true;
}

bool fail(int number, const std::string& what)
{
    std::fprintf(stderr, "fxpaint: line %d: %s\n", number, what.c_str());
    return false;
}

bool drawLine(const std::string& line, int number, const std::filesystem::path& out)
{
    std::istringstream in(line);
    std::string command, entry, word;
    in >> command >> entry;
    std::map<std::string, std::string> values;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return fail(number, "\"" + word + "\" is no key=value");
        values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    if (entry.size() < 5 || entry.substr(entry.size() - 4) != ".bmp")
        return fail(number, "a picture's entry name ends in .bmp");
    Look look;
    look.seed = uint32_t(std::strtoul(values["seed"].c_str(), nullptr, 10));
    if (values.count("opacity"))
        look.opacity = clamp01(std::strtof(values["opacity"].c_str(), nullptr));
    if (values.count("lumps"))
        look.lumps = std::clamp(std::atoi(values["lumps"].c_str()), 1, 16);
    const std::filesystem::path path = out / hostPathOfEntry(entry);

    if (command == "mask") {
        const std::string shape = values["shape"];
        if (shape != "puff" && shape != "shadow")
            return fail(number, "no mask shape \"" + shape + "\"");
        Rng rng = pictureRng(look.seed);
        const std::vector<Lump> lumps = lumpsOf(rng, look.lumps, 0.18f, 0.3f);
        std::vector<uint32_t> pixels(size_t(kSize) * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                float cover = 0.0f;
                for (int sy = 0; sy < kFine; ++sy)
                    for (int sx = 0; sx < kFine; ++sx)
                        cover += maskCover(shape, lumps, (float(x * kFine + sx) + 0.5f) / kDrawn,
                                           (float(y * kFine + sy) + 0.5f) / kDrawn, look.seed * 7919u);
                const float a = cover / float(kFine * kFine) * look.opacity;
                pixels[size_t(y) * kSize + x] = packed({1.0f - a, 1.0f - a, 1.0f - a});
            }
        return writeFile(path, bmpOf(pixels)) || fail(number, "cannot write " + path.string());
    }
    if (command != "particle")
        return fail(number, "\"" + command + "\" is neither particle nor mask");
    const std::string kind = values["look"];
    if (kind != "dust" && kind != "smoke" && kind != "snow" && kind != "grass" && kind != "cloud")
        return fail(number, "no particle look \"" + kind + "\"");
    for (auto [key, colour] : {std::pair{"colour", &look.colour}, std::pair{"shade", &look.shade},
                               std::pair{"light", &look.light}})
        if (!parseColour(values[key], *colour))
            return fail(number, std::string(key) + " wants RRGGBB");
    if (kind == "grass" && !parseColour(values["bits"], look.bits))
        return fail(number, "grass wants its bits=RRGGBB");
    Canvas canvas;
    drawParticle(canvas, kind, look);
    std::vector<uint32_t> colour, alpha;
    // The cloud has no alpha picture: what is clear shows its shade.
    shrink(canvas, kind == "cloud" ? look.shade : look.colour, colour, alpha);
    if (!writeFile(path, bmpOf(colour)))
        return fail(number, "cannot write " + path.string());
    if (kind == "cloud")
        return true;
    const std::filesystem::path alphaPath = out / hostPathOfEntry(alphaName(entry));
    return writeFile(alphaPath, bmpOf(alpha)) || fail(number, "cannot write " + alphaPath.string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fxpaint EFFECTS.txt OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "fxpaint: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string line;
    int number = 0, pictures = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        if (!drawLine(line, number, argv[2])) {
            std::fprintf(stderr, "fxpaint: %s: no pictures written past line %d\n", argv[1], number);
            return 1;
        }
        ++pictures;
    }
    if (pictures == 0) {
        std::fprintf(stderr, "fxpaint: %s lists no pictures\n", argv[1]);
        return 1;
    }
    return 0;
}
