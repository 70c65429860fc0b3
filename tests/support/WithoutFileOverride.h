#pragma once
// For a scope, the calling thread reads and writes files as an ordinary user
// does: when it runs as root, its capabilities to read, search and write
// past a file's permissions are taken out of its effective set and put back
// afterwards. Tests of files the player cannot read or folders he cannot
// write then behave alike for root and for everyone else.
class WithoutFileOverride {
public:
    WithoutFileOverride();
    ~WithoutFileOverride();
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

    // False when the capabilities could not be dropped (the test cannot
    // stand for an ordinary user then).
    bool ok() const { return m_ok; }

private:
    unsigned m_effective[2] = {};
    bool m_dropped = false;
    bool m_ok = false;
};
