#pragma once
// A small deterministic generator for our data tools: every picture and
// level comes out the same on every build (xorshift32, never seeded with 0).
#include <cstdint>

class Rng {
public:
    explicit Rng(uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    float unit() { return float(next() >> 8) / float(1u << 24); }
    float range(float a, float b) { return a + (b - a) * unit(); }
    int below(int n) { return n > 0 ? int(next() % uint32_t(n)) : 0; }

private:
    uint32_t m_state;
};
