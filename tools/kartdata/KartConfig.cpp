/*
 * Reads kart records out of the configuration text by plain substring search, and loads the kart
 * frame's measures from a params file. readKarts finds each "<kart " opening and takes the name,
 * kart and character attributes from that opening tag. It looks for child elements only between
 * that opening and the next "</kart>", so one record never picks up another's values. A numeric
 * element that is missing keeps the KartEntry default. readKartFrame fills a KartFrame and rejects
 * impossible geometry, and KartFrame::wheel and hub derive positions from those measures.
 */
#include "tools/kartdata/KartConfig.h"

#include "tools/kartdata/Params.h"

#include <cstdlib>

namespace {

// The text between <tag> and </tag> inside [from, to), or empty.
std::string element(const std::string& text, const std::string& tag, size_t from, size_t to)
{
    const std::string open = "<" + tag + ">";
    const size_t start = text.find(open, from);
    // An opening tag found past `to` belongs to a later record, so it counts as missing.
    if (start == std::string::npos || start > to)
        return {};
    const size_t end = text.find("</" + tag + ">", start);
    // The closing tag must also fall inside the range, otherwise the element reads as empty.
    return end == std::string::npos || end > to ? std::string()
                                                : text.substr(start + open.size(), end - start - open.size());
}

// The value of attribute `name` in the tag text, or empty.
std::string attribute(const std::string& tag, const std::string& name)
{
    // The leading space and the quote make the key match only a whole attribute name followed by
    // its value, so " kart=\"" does not match inside ' gokart="'.
    const std::string key = " " + name + "=\"";
    const size_t start = tag.find(key);
    if (start == std::string::npos)
        return {};
    const size_t end = tag.find('"', start + key.size());
    return end == std::string::npos ? std::string() : tag.substr(start + key.size(), end - start - key.size());
}

void number(const std::string& text, const std::string& tag, size_t from, size_t to, float& out)
{
    const std::string value = element(text, tag, from, to);
    // An absent or empty element leaves `out` unchanged; text strtof cannot parse gives 0.
    if (!value.empty())
        out = std::strtof(value.c_str(), nullptr);
}

} // namespace

std::vector<KartEntry> readKarts(const std::string& config)
{
    std::vector<KartEntry> list;
    // Each search resumes one character past the last match; a record lacking its '>' or "</kart>"
    // ends the loop and drops it and any after it.
    for (size_t at = config.find("<kart "); at != std::string::npos; at = config.find("<kart ", at + 1)) {
        const size_t tagEnd = config.find('>', at);
        const size_t end = config.find("</kart>", at);
        if (tagEnd == std::string::npos || end == std::string::npos)
            break;
        const std::string tag = config.substr(at, tagEnd - at);
        KartEntry kart;
        kart.name = attribute(tag, "name");
        kart.kartScene = attribute(tag, "kart");
        kart.characterScene = attribute(tag, "character");
        kart.menuScene = element(config, "menuscene", at, end);
        kart.kartObject = element(config, "kartObject", at, end);
        kart.characterObject = element(config, "characterObject", at, end);
        number(config, "mass", at, end, kart.mass);
        number(config, "masswheels", at, end, kart.massWheels);
        number(config, "masssuspensions", at, end, kart.massSuspensions);
        number(config, "spring", at, end, kart.spring);
        number(config, "damper", at, end, kart.damper);
        list.push_back(kart);
    }
    return list;
}

Vec KartFrame::wheel(int i) const
{
    const bool front = i < 2;
    const float x = front ? frontTrack : rearTrack;
    // Even i is left (negative x), odd i is right: wheel 3 gives {rearTrack, wheelRadius,
    // rearAxle}.
    return {i % 2 ? x : -x, wheelRadius, front ? frontAxle : rearAxle};
}

Vec KartFrame::hub(int i) const
{
    const Vec w = wheel(i);
    // The hub moves inward by hubInset on either side: x = -0.5 with inset 0.1 gives -0.4.
    return {w.x + (w.x < 0 ? hubInset : -hubInset), w.y, w.z};
}

bool readKartFrame(const std::string& path, KartFrame& f, std::string& error)
{
    Params file;
    if (!file.load(path, {})) {
        error = file.error();
        return false;
    }
    // Every value is read from the file's first block.
    ParamReader r(file, file.blocks().front());
    auto vec = [&](const char* key) {
        const std::vector<float> v = r.numbers(key, 3);
        return Vec{v[0], v[1], v[2]};
    };
    f.wheelRadius = r.number("wheelRadius");
    f.frontAxle = r.number("frontAxle");
    f.rearAxle = r.number("rearAxle");
    f.frontTrack = r.number("frontTrack");
    f.rearTrack = r.number("rearTrack");
    f.frontTyreWidth = r.number("frontTyreWidth");
    f.rearTyreWidth = r.number("rearTyreWidth");
    f.chassisHeight = r.number("chassisHeight");
    f.chassisAhead = r.number("chassisAhead");
    f.chassisBox = vec("chassisBox");
    f.hubInset = r.number("hubInset");
    f.carrierInertia = r.number("carrierInertia");
    f.bodyCollision = vec("bodyCollision");
    f.bodyCollisionY = r.number("bodyCollisionY");
    f.cabinCollision = vec("cabinCollision");
    f.cabinCollisionAt = vec("cabinCollisionAt");
    f.cameraTarget = vec("cameraTarget");
    f.hips = vec("hips");
    f.steeringWheel = vec("steeringWheel");
    f.steeringRadius = r.number("steeringRadius");
    f.exhaust = vec("exhaust");
    // The reader's failure is checked once, after all reads, so one message covers whichever key
    // failed.
    if (!r.ok()) {
        error = r.error();
        return false;
    }
    // With +Z forward, the front axle needs the larger z.
    if (f.wheelRadius <= 0.0f || f.frontTrack <= 0.0f || f.rearTrack <= 0.0f || f.frontAxle <= f.rearAxle) {
        error = path + ": the wheels want a positive radius and track and the front axle ahead of the rear";
        return false;
    }
    // chassisAhead must lie between rearAxle and frontAxle, inclusive.
    if (f.carrierInertia <= 0.0f || f.chassisAhead < f.rearAxle || f.chassisAhead > f.frontAxle) {
        error = path + ": the carriers want a positive inertia and the chassis a place between the axles";
        return false;
    }
    return true;
}
