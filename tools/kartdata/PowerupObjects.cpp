#include "tools/kartdata/PowerupObjects.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The scales the race draws each kind at: what is modelled here is that
// much smaller than it shows.
constexpr float kSnowballScale = 4.0f;
constexpr float kRocketScale = 3.0f;
constexpr float kPumpkinScale = 3.0f;
// Where the race puts the origins of the objects that follow no ground,
// above the chassis that dropped them.
constexpr float kDroppedLift = 0.1f;
constexpr float kBananaLift = 0.165f;
// Kept this far above the ground: it never flickers through it.
constexpr float kOverGround = 0.02f;

// A surface that glows in its own colour.
Lwo2Surface glowing(const std::string& name, uint32_t colour, float luminosity, float specular = 0.3f)
{
    Lwo2Surface s = material(name, colour, specular, 0.4f);
    s.values.push_back({"LUMI", luminosity});
    return s;
}

// An outline in the ground plane: (u, v) is (x, z) seen from above, lifted
// by `thickness` from height y.
Place lyingAt(float y)
{
    return Place::turn(0, -kPi / 2) * Place::at(0.0f, y, 0.0f);
}

// A blob's outline: `corners` points round a circle of `radius` whose
// distance wavers by `wobble` in a few slow bulges.
std::vector<Flat> blob(float radius, float wobble, int corners, float phase, float stretch = 1.0f)
{
    std::vector<Flat> outline;
    for (int i = 0; i < corners; ++i) {
        const float a = 2.0f * kPi * float(i) / float(corners);
        const float r = radius * (1.0f + wobble * (0.6f * std::sin(3.0f * a + phase) + 0.4f * std::sin(5.0f * a + 2.0f * phase)));
        outline.push_back({r * std::cos(a) * stretch, r * std::sin(a)});
    }
    return outline;
}

ModelFile snowball()
{
    ModelFile file;
    const uint16_t snow = file.surface(material("snowball", 0xF2F6FF, 0.35f, 0.3f, 1.2f));
    const uint16_t ice = file.surface(material("snowball ice", 0xC8DCF4, 0.6f, 0.6f, 1.2f));
    Mesh& m = file.layer(0, "snowball");
    // 0.4 m round as the race shows it, packed by hand: a few lumps stand
    // out of the ball, so its roll shows.
    const float r = 0.4f / kSnowballScale;
    m.use(snow).ellipsoid({r, r, r}, 12, 8);
    const Vec lumps[] = {{0.7f, 0.5f, 0.3f}, {-0.6f, 0.2f, 0.7f}, {0.1f, -0.8f, 0.5f}, {-0.3f, 0.7f, -0.6f}};
    for (size_t i = 0; i < std::size(lumps); ++i) {
        const Vec d = lumps[i];
        const float len = std::sqrt(dot(d, d));
        m.use(i % 2 ? ice : snow).ellipsoid({0.3f * r, 0.3f * r, 0.3f * r}, 6, 4, Place::at(d * (0.85f * r / len)));
    }
    return file;
}

ModelFile oilSlick(const KartFrame& frame)
{
    ModelFile file;
    const uint16_t oil = file.surface(material("oil", 0x120E16, 0.95f, 0.85f, 0.0f));
    const uint16_t sheenBlue = file.surface(glowing("oil sheen blue", 0x2A4E7A, 0.15f, 0.95f));
    const uint16_t sheenPurple = file.surface(glowing("oil sheen purple", 0x5A2A6E, 0.15f, 0.95f));
    Mesh& m = file.layer(0, "oil");
    // A slick as wide as the kart is long and a half, flat on the ground.
    const float ground = -(frame.chassisHeight + kDroppedLift);
    m.use(oil).prism(blob(1.15f, 0.12f, 28, 0.4f, 1.1f), 0.0f, 0.012f, lyingAt(ground + kOverGround));
    // Rainbow sheen where the light catches it.
    m.use(sheenBlue).prism(blob(0.28f, 0.2f, 14, 1.3f, 1.6f), 0.0f, 0.012f,
                           lyingAt(ground + kOverGround + 0.004f) * Place::at(-0.35f, 0.0f, 0.25f));
    m.use(sheenPurple).prism(blob(0.2f, 0.25f, 12, 2.1f, 1.4f), 0.0f, 0.012f,
                             lyingAt(ground + kOverGround + 0.004f) * Place::at(0.4f, 0.0f, -0.3f));
    m.use(sheenBlue).prism(blob(0.12f, 0.2f, 10, 0.7f), 0.0f, 0.012f,
                           lyingAt(ground + kOverGround + 0.004f) * Place::at(0.2f, 0.0f, 0.55f));
    return file;
}

ModelFile rocket()
{
    ModelFile file;
    const uint16_t body = file.surface(material("rocket body", 0xF2F2F0, 0.6f, 0.5f, 1.2f));
    const uint16_t red = file.surface(material("rocket red", 0xD8241E, 0.6f, 0.5f, 1.2f));
    const uint16_t fin = file.surface(material("rocket fin", 0xF6C21C, 0.4f, 0.4f, 0.0f));
    const uint16_t nozzle = file.surface(material("rocket nozzle", 0x3A3C42, 0.7f, 0.5f, 1.2f));
    const uint16_t flame = file.surface(glowing("rocket flame", 0xFFA826, 1.0f));
    Mesh& m = file.layer(0, "rocket");
    // About a metre long as the race shows it, nose along +z: the lathe's
    // axis turned onto z, its foot at the tail.
    const float s = 1.0f / kRocketScale;
    const Place along = Place::turn(0, kPi / 2) * Place::at(0.0f, 0.0f, -0.5f * s);
    const float r = 0.11f * s;
    m.lathe({{0, 0},
             {0.8f * r, 0},
             {r, 0.08f * s},
             {r, 0.62f * s},
             {r, 0.7f * s},
             {0.75f * r, 0.82f * s},
             {0.35f * r, 0.94f * s},
             {0, 1.0f * s}},
            14, along, {nozzle, nozzle, body, red, red, red, red});
    // A red band behind the nose and the nozzle's bell.
    m.use(red).lathe({{0, 0.3f * s}, {1.06f * r, 0.3f * s}, {1.06f * r, 0.38f * s}, {0, 0.38f * s}}, 14, along);
    m.use(nozzle).lathe({{0, -0.06f * s}, {0.7f * r, -0.06f * s}, {0.55f * r, 0.02f * s}, {0, 0.02f * s}}, 12, along);
    // Four fins at the tail, drawn out from the body (x) along it (y), then
    // stood along z and turned round it.
    const std::vector<Flat> finOutline = {
        {0.9f * r, -0.5f * s}, {r + 0.13f * s, -0.56f * s}, {r + 0.13f * s, -0.44f * s}, {0.9f * r, -0.22f * s}};
    for (int k = 0; k < 4; ++k)
        m.use(fin).prism(finOutline, -0.008f * s, 0.008f * s,
                         Place::turn(0, kPi / 2) * Place::turn(2, float(k) * kPi / 2 + kPi / 4));
    // The flame out of the tail, pointing back.
    m.use(flame).lathe({{0, 0}, {0.6f * r, 0.01f * s}, {0, 0.2f * s}}, 10,
                       Place::turn(0, -kPi / 2) * Place::at(0.0f, 0.0f, -0.56f * s));
    return file;
}

ModelFile banana(const KartFrame& frame)
{
    ModelFile file;
    const uint16_t peel = file.surface(material("banana", 0xF7D531, 0.35f, 0.4f, 1.2f));
    const uint16_t ripe = file.surface(material("banana ripe", 0xE8B818, 0.35f, 0.4f, 1.2f));
    const uint16_t tip = file.surface(material("banana tip", 0x5A3A1A, 0.2f, 0.3f, 1.2f));
    Mesh& m = file.layer(0, "banana");
    // Sixty centimetres along its curve, lying on its side on the ground; built
    // the right way up, then turned over about x for the race's half turn.
    const float ground = -(frame.chassisHeight + kBananaLift);
    const float thick = 0.08f;
    const Place flip = Place::turn(0, kPi);
    // Pieces along an arc of 0.42 m round (0, 0.35) seen from above, each
    // long along the arc.
    const float bend = 0.42f;
    auto onArc = [&](float a, float lift) {
        return Vec{std::sin(a) * bend, ground + thick + kOverGround + lift, 0.35f - std::cos(a) * bend};
    };
    const int pieces = 6;
    for (int i = 0; i < pieces; ++i) {
        const float t = (float(i) + 0.5f) / float(pieces) - 0.5f; // -0.5 .. 0.5 along it
        const float a = t * 1.4f;
        const float taper = 1.0f - 1.6f * t * t;
        m.use(i % 2 ? ripe : peel)
            .ellipsoid({0.085f, thick * taper + 0.012f, 0.06f * taper + 0.015f}, 8, 4,
                       Place::turn(1, -a) * Place::at(onArc(a, 0.0f)) * flip);
    }
    // The stalk and the dark tip at its ends.
    for (float a : {-0.78f, 0.78f})
        m.use(tip).ellipsoid({0.04f, 0.025f, 0.025f}, 6, 3, Place::turn(1, -a) * Place::at(onArc(a, 0.01f)) * flip);
    return file;
}

ModelFile pumpkin()
{
    ModelFile file;
    const uint16_t skin = file.surface(material("pumpkin", 0xF07A12, 0.35f, 0.35f, 1.2f));
    const uint16_t groove = file.surface(material("pumpkin groove", 0xC85A0A, 0.3f, 0.3f, 1.2f));
    const uint16_t stem = file.surface(material("pumpkin stem", 0x3E6A1E, 0.2f, 0.3f, 1.0f));
    const uint16_t face = file.surface(glowing("pumpkin face", 0xFFE04A, 1.0f));
    Mesh& m = file.layer(0, "pumpkin");
    // A metre round as the race shows it, sitting on the ground a metre
    // under its origin: eight ribs round a core, a stem, and a grin that
    // glows.
    const float s = 1.0f / kPumpkinScale;
    const float r = 0.5f * s;
    const Vec middle{0.0f, -0.5f * s, 0.0f};
    m.use(groove).ellipsoid({0.9f * r, 0.8f * r, 0.9f * r}, 10, 6, Place::at(middle));
    for (int k = 0; k < 8; ++k) {
        const float a = 2.0f * kPi * float(k) / 8.0f;
        m.use(skin).ellipsoid({0.42f * r, 0.86f * r, 0.5f * r}, 8, 5,
                              Place::turn(1, a) * Place::at(middle + Vec{std::sin(a) * 0.52f * r, 0.0f,
                                                                          std::cos(a) * 0.52f * r}));
    }
    m.use(stem).rod(middle + Vec{0.0f, 0.7f * r, 0.0f}, middle + Vec{0.05f * r, 1.05f * r, 0.02f * r}, 0.09f * r, 6);
    // The face on the front (+z), just proud of the ribs.
    const std::vector<Flat> eye = {{-0.12f * r, -0.08f * r}, {0.12f * r, -0.08f * r}, {0.0f, 0.14f * r}};
    for (float x : {-0.3f * r, 0.3f * r})
        m.use(face).prism(eye, 0.9f * r, 1.06f * r, Place::at(x, middle.y + 0.22f * r, 0.0f));
    // A grin: the lower edge first, then the teeth from right to left.
    const std::vector<Flat> mouth = {{-0.3f * r, -0.3f * r}, {0.3f * r, -0.3f * r},  {0.45f * r, 0.0f},
                                     {0.3f * r, -0.12f * r}, {0.15f * r, -0.02f * r}, {0.0f, -0.16f * r},
                                     {-0.15f * r, -0.02f * r}, {-0.3f * r, -0.12f * r}, {-0.45f * r, 0.0f}};
    m.use(face).prism(mouth, 0.9f * r, 1.05f * r, Place::at(0.0f, middle.y - 0.05f * r, 0.0f));
    return file;
}

ModelFile hole(const KartFrame& frame)
{
    ModelFile file;
    const uint16_t dark = file.surface(material("hole", 0x050405, 0.0f, 0.0f, 0.0f));
    const uint16_t wall = file.surface(material("hole wall", 0x2A1E16, 0.0f, 0.0f, 0.0f));
    const uint16_t earth = file.surface(material("hole rim", 0x8A6238, 0.1f, 0.2f, 1.0f));
    Mesh& m = file.layer(0, "hole");
    // A pit a kart fits into, 1.3 m across, with a ring of thrown-up earth.
    const float ground = -(frame.chassisHeight + kDroppedLift) + kOverGround;
    // Its far wall shows as a dark crescent beyond the black.
    m.use(wall).prism(blob(0.58f, 0.06f, 24, 0.9f), 0.0f, 0.01f, lyingAt(ground));
    m.use(dark).prism(blob(0.5f, 0.06f, 24, 0.9f), 0.0f, 0.01f,
                      lyingAt(ground + 0.004f) * Place::at(0.0f, 0.0f, -0.07f));
    m.use(earth).ring({{0.6f, 0.0f}, {0.76f, 0.0f}, {0.7f, 0.07f}, {0.63f, 0.08f}}, 24, Place::at(0.0f, ground, 0.0f));
    // Clods thrown out round it.
    for (int k = 0; k < 7; ++k) {
        const float a = 2.0f * kPi * float(k) / 7.0f + 0.4f;
        const float d = 0.85f + 0.1f * std::sin(float(k) * 2.3f);
        m.use(earth).ellipsoid({0.06f, 0.04f, 0.05f}, 5, 3,
                               Place::at(std::sin(a) * d, ground + 0.02f, std::cos(a) * d));
    }
    return file;
}

ModelFile decoy()
{
    ModelFile file;
    // The item box's own picture on every face, a shade redder: a fake box
    // with a warning light on a spring.
    Lwo2Surface box = material("decoy box", 0xFFD0C8, 0.4f, 0.4f, 0.0f);
    box.values.push_back({"LUMI", 0.35f});
    Lwo2Block picture;
    picture.projection = 3; // cubic: each face shows the whole picture
    picture.axis = 1;
    picture.size = {0.6f, 0.6f, 0.6f};
    picture.image = file.image("D:/Zoprax9/3dobjects_extras/pickup_item.jpg");
    picture.wrapU = picture.wrapV = 3;
    box.blocks = {picture};
    const uint16_t boxSurface = file.surface(box);
    const uint16_t spring = file.surface(material("decoy spring", 0x9AA0AA, 0.8f, 0.6f, 1.0f));
    const uint16_t bulb = file.surface(glowing("decoy light", 0xFF2A1A, 0.9f, 0.8f));
    Mesh& m = file.layer(0, "decoy");
    // Hovering as the item boxes do, half a metre over the ground.
    m.use(boxSurface).box({-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});
    Vec last{0.0f, 0.3f, 0.0f};
    for (int i = 1; i <= 8; ++i) {
        const float a = float(i) * kPi * 0.75f;
        const Vec next{std::cos(a) * 0.04f, 0.3f + float(i) * 0.025f, std::sin(a) * 0.04f};
        m.use(spring).rod(last, next, 0.008f, 5);
        last = next;
    }
    m.use(bulb).ellipsoid({0.06f, 0.06f, 0.06f}, 10, 6, Place::at(last + Vec{0.0f, 0.05f, 0.0f}));
    return file;
}

} // namespace

std::vector<PowerupObject> powerupObjects(const KartFrame& frame)
{
    const float dropped = frame.chassisHeight + kDroppedLift;
    std::vector<PowerupObject> objects;
    objects.push_back({"D:\\Zoprax9/3dobjects_extras/schneeball.lwo", snowball(), kSnowballScale, 0.4f, 0.0f});
    objects.push_back({"D:\\Zoprax9/3dobjects_extras/oelspur.lwo", oilSlick(frame), 1.0f, dropped, 0.0f});
    objects.push_back({"D:\\Zoprax9/3dobjects_extras/rakete.lwo", rocket(), kRocketScale, 1.0f, 0.0f});
    objects.push_back({"D:\\Zoprax9/3dobjects_extras/banane.lwo", banana(frame), 1.0f,
                       frame.chassisHeight + kBananaLift, kPi});
    objects.push_back({"D:\\Zoprax9/3dobjects_extras/kuerbis.lwo", pumpkin(), kPumpkinScale, 1.0f, 0.0f});
    objects.push_back({"D:\\Zoprax9/3dobjects_extras/loch.lwo", hole(frame), 1.0f, dropped, 0.0f});
    objects.push_back({"D:\\Zoprax9/3dobjects_extras/decoy.lwo", decoy(), 1.0f, 0.5f, 0.0f});
    return objects;
}
