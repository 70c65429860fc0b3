// Seeds for the race's messages from other machines: records (a byte that
// picks the id from 31, the payload's length, the payload) as a kart's
// machine sends them: a ready, poses on the ring, an animation and its end,
// a hit, a spawn, a finish, an energy and a lap count.
#include "SeedRegistry.h"

#include <cstring>
#include <initializer_list>

namespace {

using Input = std::vector<unsigned char>;

class Records {
public:
    Records& add(int id, const Input& payload)
    {
        m_bytes.push_back(uint8_t(id - 31));
        m_bytes.push_back(uint8_t(payload.size()));
        m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    const Input& bytes() const { return m_bytes; }

private:
    Input m_bytes;
};

Input fields(std::initializer_list<int> bytes, std::initializer_list<float> floats)
{
    Input out;
    for (int b : bytes)
        out.push_back(uint8_t(b));
    for (float f : floats) {
        uint8_t raw[4];
        std::memcpy(raw, &f, 4);
        out.insert(out.end(), raw, raw + 4);
    }
    return out;
}

} // namespace

VORLUND_SEEDS(fuzz_race_messages)
{
    Records race;
    race.add(31, fields({1}, {}))
        .add(37, fields({1}, {50.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f}))
        .add(37, fields({2}, {0.0f, 1.0f, 50.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}))
        .add(34, fields({3, 0x89}, {1.0f, 0.1f, 0.1f, 3.0f}))
        .add(35, fields({3, 9}, {0.25f}))
        .add(33, fields({0, 3, 1, 0}, {}))
        .add(38, fields({1, 3}, {50.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}))
        .add(36, fields({2}, {61.5f}))
        .add(40, fields({80, 0, 0, 0}, {}))
        .add(48, fields({1, 0, 0, 2}, {}));
    seeds::writeFile(dir / "race", race.bytes());
    Records poses;
    for (int step = 0; step < 8; ++step)
        poses.add(37, fields({1 + step % 3}, {40.0f, 1.0f, float(step), 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 0.0f}));
    seeds::writeFile(dir / "poses", poses.bytes());
}
