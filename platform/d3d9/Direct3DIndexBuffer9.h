#pragma once
#include "platform/d3d9/Direct3DBuffer9.h"

// 16- or 32-bit indices (D3DFMT_INDEX16, D3DFMT_INDEX32).
class IDirect3DIndexBuffer9 : public IDirect3DBuffer9 {
public:
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) const;

    // Layer internals.
    IDirect3DIndexBuffer9(IDirect3DDevice9* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    D3DFORMAT format() const { return m_format; }
    UINT indexBytes() const { return m_format == D3DFMT_INDEX32 ? 4 : 2; }
    // The smallest and largest of `count` indices from `start`: a mesh draws
    // the same runs of a buffer frame after frame, so each run's range is
    // kept until the next lock.
    void indexRange(UINT start, uint64_t count, uint32_t* lowest, uint32_t* highest);
    // The same of `count` indices of `format` in memory.
    static void scan(const void* data, D3DFORMAT format, uint64_t count, uint32_t* lowest, uint32_t* highest);

protected:
    ~IDirect3DIndexBuffer9() override = default;
    void describe(char* text, std::size_t size) const override;

private:
    struct Range {
        uint64_t generation = 0;
        UINT start = 0;
        uint64_t count = 0;
        uint32_t lowest = 0, highest = 0;
    };
    static constexpr int kRanges = 16;

    D3DFORMAT m_format;
    Range m_ranges[kRanges];
    int m_nextRange = 0;
};
