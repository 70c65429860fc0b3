// The shop's pictures: Logos (the seven paints and the seven logo badges, read
// from the kart looks so they show what the kart will wear) and Upgrades (the
// four parts at levels 1 to 5, and the stamp over a part that is sold out).
#include "tools/guiimages/GuiImages.h"

#include "tools/guiimages/Atlas.h"
#include "tools/guiimages/GuiPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Every shop picture is drawn on a kBig canvas and packed after shrink(2), so it lands at 192 / 2
// = 96 pixels, which is kIcon; the second name of each paint is defined at kIcon, so the two
// constants must keep that ratio.
constexpr int kIcon = 96;  // shown size
constexpr float kBig = 192; // drawn size

// One line of the looks file: its first word is the kind, and any later key=value words fill the
// map.
struct Look {
    std::string kind;
    std::map<std::string, std::string> values;
};

// If the file cannot be opened, getline fails at once and the result is empty, which logoImages
// then reports as holding 0 colours and 0 logos.
std::vector<Look> readLooks(const std::string& file)
{
    std::vector<Look> looks;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Anything from a '#' to the end of the line is dropped before the words are split.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        Look look;
        std::string word;
        // A line needs at least two words or it is skipped; the second word is read into word and
        // then overwritten, so it never reaches the map.
        if (!(words >> look.kind >> word))
            continue;
        while (words >> word) {
            // Only the first '=' splits, so "a=b=c" stores "b=c" under "a"; words without '=' are
            // ignored, and a repeated key keeps its last value.
            const size_t eq = word.find('=');
            if (eq != std::string::npos)
                look.values[word.substr(0, eq)] = word.substr(eq + 1);
        }
        looks.push_back(std::move(look));
    }
    return looks;
}

// Only exactly six hex digits are accepted: "ff8800" gives 0xff8800, while "#ff8800" (seven
// characters) or "fff" give the fallback. Because of this check, stoul cannot meet a bad string.
uint32_t hexColour(const Look& look, const char* key, uint32_t fallback)
{
    const auto it = look.values.find(key);
    if (it == look.values.end() || it->second.size() != 6
        || it->second.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fallback;
    return uint32_t(std::stoul(it->second, nullptr, 16));
}

// A dark rounded tile, lighter and rimmed in gold under the mouse.
Canvas tile(bool hover)
{
    // Hover changes the gradient and widens the rim from 3 to 7 pixels, in gold instead of
    // translucent white.
    Canvas c{int(kBig), int(kBig)};
    c.roundRect(4, 4, kBig - 4, kBig - 4, 28,
                vertical(0, hover ? rgb(0x3a5cb0) : rgb(0x1c2a5c), kBig, hover ? rgb(0x1a2c66) : rgb(0x0c1434)));
    c.roundRectEdge(4, 4, kBig - 4, kBig - 4, 28, hover ? 7 : 3, solid(hover ? palette::kGold : rgb(0xffffff, 0.35f)));
    return c;
}

// The body gradient runs from the paint lightened by 1.3 at the top to darkened by 0.75 at the
// bottom; two 12-pixel stripe bars and a gloss over the upper part are drawn on top, then a dark
// outline.
Canvas paintSwatch(uint32_t base, uint32_t stripe, bool hover)
{
    Canvas c = tile(hover);
    const Colour paint = rgb(base);
    c.roundRect(30, 30, kBig - 30, kBig - 30, 22, vertical(30, shade(paint, 1.3f), kBig - 30, shade(paint, 0.75f)));
    for (float x : {78.0f, 108.0f})
        c.roundRect(x, 30, x + 12, kBig - 30, 0, solid(rgb(stripe)));
    c.roundRect(34, 34, kBig - 34, 90, 18, vertical(34, rgb(0xffffff, 0.35f), 90, rgb(0xffffff, 0.0f)));
    c.roundRectEdge(30, 30, kBig - 30, kBig - 30, 22, 3, solid(rgb(0x000000, 0.5f)));
    return c;
}

// Corners are in unit coordinates around the badge centre, with y growing downward; logoBadge
// scales them. An unknown or missing shape, or "poly" without points, gives no corners.
std::vector<Point> logoCorners(const Look& look)
{
    std::vector<Point> corners;
    const std::string shape = look.values.count("shape") ? look.values.at("shape") : "";
    if (shape == "star")
        for (int i = 0; i < 10; ++i) {
            // Ten corners alternate between radius 0.9 and 0.38, 36 degrees apart; i = 0 gives (0,
            // -0.9), the top tip.
            const float r = i % 2 ? 0.38f : 0.9f, a = float(i) * 3.14159265f / 5.0f;
            corners.push_back({r * std::sin(a), -r * std::cos(a)});
        }
    else if (shape == "diamond")
        corners = {{0, -0.85f}, {0.85f, 0}, {0, 0.85f}, {-0.85f, 0}};
    else if (shape == "poly" && look.values.count("points")) {
        std::istringstream list(look.values.at("points"));
        std::string pair;
        // points is read as "x,y;x,y;…"; a pair that does not parse, or whose separator is not a
        // comma, is skipped and the others are kept.
        while (std::getline(list, pair, ';')) {
            float x = 0, y = 0;
            char comma = 0;
            std::istringstream in(pair);
            if (in >> x >> comma >> y && comma == ',')
                corners.push_back({x, y});
        }
    }
    return corners;
}

Canvas logoBadge(const Look& look, bool hover)
{
    Canvas c = tile(hover);
    const Colour fill = rgb(hexColour(look, "fill", 0xffffff)), edge = rgb(hexColour(look, "edge", 0x000000));
    // scale is 192 * 0.36 = 69.12, so a unit coordinate of 0.9 lies about 62 pixels from the
    // centre at 96.
    const float cx = kBig * 0.5f, scale = kBig * 0.36f;
    const std::string shape = look.values.count("shape") ? look.values.at("shape") : "";
    // A disc is an edge circle 5 pixels wider under a fill circle of radius 0.82 * 69.12, about
    // 56.7, so 5 pixels of edge show. A ring adds an edge-coloured hole of about 31 pixels.
    if (shape == "disc" || shape == "ring") {
        c.circle(cx, cx, 0.82f * scale + 5, solid(edge));
        c.circle(cx, cx, 0.82f * scale, solid(fill));
        if (shape == "ring")
            c.circle(cx, cx, 0.45f * scale, solid(edge));
        return c;
    }
    std::vector<Point> corners = logoCorners(look);
    for (Point& p : corners)
        p = {cx + p.x * scale, cx + p.y * scale};
    c.polygon(corners, solid(fill));
    // Each side is stroked from corner i to the next, and the modulo closes the outline back to
    // the first corner. With no corners the loop draws nothing.
    for (size_t i = 0; i < corners.size(); ++i)
        c.capsule(corners[i], corners[(i + 1) % corners.size()], 3.5f, solid(edge));
    return c;
}

// The level's tier colour: bronze, silver, gold, chrome blue, racing red.
Colour tier(int level)
{
    static const uint32_t tiers[5] = {0xc07a40, 0xc8ccd4, 0xffce3a, 0x5ab4ff, 0xff4a3a};
    // Levels outside 1..5 are clamped, so 0 shows bronze and 7 shows red.
    return rgb(tiers[std::clamp(level, 1, 5) - 1]);
}

void part(Canvas& c, const std::string& kind, int level)
{
    const Colour metal = tier(level), dark = rgb(0x20242c), light = mix(metal, rgb(0xffffff), 0.45f);
    // grow runs from 1.0 at level 1 to 1.24 at level 5. S scales only positions and sizes; corner
    // radii and stroke widths stay fixed.
    const float grow = 1.0f + 0.06f * float(level - 1);
    const float cx = kBig * 0.5f, cy = kBig * 0.46f;
    auto S = [&](float v) { return v * grow; };
    if (kind == "Engine") {
        c.roundRect(cx - S(52), cy - S(20), cx + S(52), cy + S(40), 12, vertical(cy - S(20), light, cy + S(40), shade(metal, 0.6f)));
        for (int i = 0; i < 3; ++i) {
            const float x = cx - S(36) + float(i) * S(36);
            c.roundRect(x - S(13), cy - S(46), x + S(13), cy - S(14), 6, vertical(cy - S(46), light, cy - S(14), metal));
            c.roundRect(x - S(16), cy - S(50), x + S(16), cy - S(42), 3, solid(dark));
        }
        // The Engine grows one exhaust pipe per level, each 8 pixels above the last.
        for (int i = 0; i < level; ++i)
            c.capsule({cx + S(52), cy + S(18) - float(i) * 8}, {cx + S(70), cy + S(30) - float(i) * 8}, 3.5f, solid(shade(metal, 0.8f)));
    } else if (kind == "Spoiler") {
        for (float side : {-1.0f, 1.0f})
            c.capsule({cx + side * S(30), cy - S(6)}, {cx + side * S(22), cy + S(42)}, 5, solid(dark));
        c.polygon({{cx - S(72), cy - S(28)}, {cx + S(72), cy - S(28)}, {cx + S(64), cy - S(4)}, {cx - S(64), cy - S(4)}},
                  vertical(cy - S(28), light, cy - S(4), shade(metal, 0.65f)));
        for (float side : {-1.0f, 1.0f})
            c.roundRect(cx + side * S(72) - 6, cy - S(40), cx + side * S(72) + 6, cy + S(6), 4, solid(shade(metal, 0.5f)));
    } else if (kind == "Tires") {
        const float r = S(58);
        c.circle(cx, cy + 6, r, solid(rgb(0x18181c)));
        // Sixteen tread marks are placed around the tyre, 10 to 2 pixels inside its edge.
        for (int i = 0; i < 16; ++i) {
            const float a = float(i) * 6.2831853f / 16.0f;
            c.capsule({cx + std::cos(a) * (r - 10), cy + 6 + std::sin(a) * (r - 10)},
                      {cx + std::cos(a) * (r - 2), cy + 6 + std::sin(a) * (r - 2)}, 3, solid(rgb(0x3a3a44)));
        }
        c.circle(cx, cy + 6, r * 0.55f, vertical(cy - r * 0.5f, light, cy + r * 0.6f, shade(metal, 0.6f)));
        for (int i = 0; i < 5; ++i) {
            // Subtracting a quarter turn puts the first of the five hub bolts straight above the
            // centre.
            const float a = float(i) * 6.2831853f / 5.0f - 1.5707963f;
            c.circle(cx + std::cos(a) * r * 0.3f, cy + 6 + std::sin(a) * r * 0.3f, 4.5f, solid(dark));
        }
    } else { // Sideskirts
        c.polygon({{cx - S(74), cy + S(8)}, {cx + S(62), cy - S(6)}, {cx + S(78), cy + S(14)}, {cx + S(66), cy + S(34)},
                   {cx - S(70), cy + S(34)}},
                  vertical(cy - S(6), light, cy + S(34), shade(metal, 0.6f)));
        // The Sideskirts grow level + 1 vents, S(22) apart: two at level 1 and six at level 5.
        for (int i = 0; i < level + 1; ++i) {
            const float x = cx - S(48) + float(i) * S(22);
            c.capsule({x, cy + S(16)}, {x + S(10), cy + S(16)}, 2.5f, solid(dark));
        }
    }
}

Canvas upgrade(const std::string& kind, int level, bool hover)
{
    Canvas c = tile(hover);
    // The disc behind the part is the tier colour mixed with black, so its hue tells the level
    // even before the pips.
    c.circle(kBig * 0.5f, kBig * 0.46f, kBig * 0.38f, solid(mix(tier(level), rgb(0x000000), 0.72f)));
    part(c, kind, level);
    // The level as pips along the top: the bottom is the price's.
    for (int i = 0; i < 5; ++i) {
        // The five pips sit at x = 56, 76, 96, 116, 136, and the first level of them are gold.
        const float x = kBig * 0.5f + (float(i) - 2.0f) * 20.0f;
        c.circle(x, 18, 6, solid(i < level ? palette::kGold : rgb(0xffffff, 0.25f)));
    }
    return c;
}

Canvas soldOut()
{
    // There is no tile here, only a translucent dark rounded square with the sash over it.
    Canvas c{int(kBig), int(kBig)};
    c.roundRect(4, 4, kBig - 4, kBig - 4, 28, solid(rgb(0x000000, 0.45f)));
    // A gold sash across the corner with five stars: the part is at its best.
    c.polygon({{kBig * 0.18f, 4}, {kBig * 0.48f, 4}, {kBig - 4, kBig * 0.52f}, {kBig - 4, kBig * 0.82f}},
              vertical(0, palette::kGold, kBig, palette::kGoldDeep));
    for (int i = 0; i < 5; ++i) {
        // t runs 0.18 to 0.82 along the sash's diagonal: the first star centres near (85.8, 26.4)
        // and the last near (165.6, 106.2).
        const float t = 0.18f + 0.16f * float(i);
        const float sx = kBig * 0.33f + (kBig * 0.67f - 4) * t, sy = 4 + (kBig * 0.67f - 4) * t;
        std::vector<Point> star;
        for (int k = 0; k < 10; ++k) {
            const float r = k % 2 ? 4.0f : 10.0f, a = float(k) * 3.14159265f / 5.0f;
            star.push_back({sx + r * std::sin(a), sy - r * std::cos(a)});
        }
        c.polygon(star, solid(rgb(0x7a3a00)));
    }
    return c;
}

} // namespace

bool logoImages(const std::string& dir, const std::string& looksFile)
{
    const std::vector<Look> looks = readLooks(looksFile);
    // Names go by order of appearance: the n-th "colour" line becomes Color plus paints[n], and
    // the n-th "logo" line becomes Logo0n. Lines past the seventh of a kind are ignored.
    static const char* const paints[7] = {"Blue", "Yellow", "Green", "Orange", "Pink", "Red", "Black"};
    Atlas atlas(1024);
    int colour = 0, logo = 0;
    for (const Look& look : looks) {
        if (look.kind == "colour" && colour < 7) {
            const std::string name = std::string("Color") + paints[colour++];
            for (bool hover : {false, true}) {
                // The paint is packed once, and define then names the same packed pixels a second
                // time.
                const Atlas::Place p = atlas.add(name + (hover ? "_Hover" : "_Normal"),
                                                 paintSwatch(hexColour(look, "base", 0x808080),
                                                             hexColour(look, "stripe", 0xffffff), hover)
                                                     .shrink(2));
                // Also without the underscore: the shop names the paints both ways.
                atlas.define(name + (hover ? "Hover" : "Normal"), p.x, p.y, kIcon, kIcon);
            }
        } else if (look.kind == "logo" && logo < 7) {
            char name[16];
            // ++logo numbers the badges from 1, giving Logo01 to Logo07.
            std::snprintf(name, sizeof(name), "Logo%02d", ++logo);
            for (bool hover : {false, true})
                atlas.add(std::string(name) + (hover ? "_Hover" : "_Normal"), logoBadge(look, hover).shrink(2));
        }
    }
    // Fewer than seven of either kind stops the run before anything is written.
    if (colour != 7 || logo != 7) {
        std::fprintf(stderr, "guiimages: %s holds %d colours and %d logos; the shop sells 7 of each\n",
                     looksFile.c_str(), colour, logo);
        return false;
    }
    return atlas.write(dir, "Logos", "Logos.png");
}

// Four kinds, five levels and two states give 40 images named like "Engine03_Hover", plus SoldOut.
bool upgradeImages(const std::string& dir)
{
    Atlas atlas(1024);
    for (const char* kind : {"Engine", "Spoiler", "Tires", "Sideskirts"})
        for (int level = 1; level <= 5; ++level)
            for (bool hover : {false, true}) {
                char name[32];
                // The longest name, "Sideskirts05_Normal", is 19 characters, well inside the
                // 32-byte buffer.
                std::snprintf(name, sizeof(name), "%s%02d_%s", kind, level, hover ? "Hover" : "Normal");
                atlas.add(name, upgrade(kind, level, hover).shrink(2));
            }
    atlas.add("SoldOut", soldOut().shrink(2));
    return atlas.write(dir, "Upgrades", "Upgrades.png");
}
