/*
 * Answers the device's checks on index data: the smallest and largest index of a run, read either
 * from caller memory or from the buffer's own bytes. Runs already scanned are kept in a small ring
 * of cache entries. An entry only answers while the buffer's generation matches the one it was
 * stored under, so any change of generation forces a rescan.
 */
#include "platform/d3d9/Direct3DIndexBuffer9.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

IDirect3DIndexBuffer9::IDirect3DIndexBuffer9(IDirect3DDevice9* device, UINT size, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
    : IDirect3DBuffer9(device, D3DRTYPE_INDEXBUFFER, pool, size, usage), m_format(format)
{
}

HRESULT IDirect3DIndexBuffer9::GetDesc(D3DINDEXBUFFER_DESC* desc) const
{
    // A null out-pointer is rejected before anything is written.
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DINDEXBUFFER_DESC{m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_pool, size()};
    return D3D_OK;
}

void IDirect3DIndexBuffer9::scan(const void* data, D3DFORMAT format, uint64_t count, uint32_t* lowest,
                                 uint32_t* highest)
{
    // Both bounds start at their extremes, so an empty run (count 0) reports lowest UINT32_MAX and
    // highest 0. Example: 16-bit indices 5, 2, 9 give lowest 2 and highest 9.
    uint32_t lo = UINT32_MAX, hi = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    if (format == D3DFMT_INDEX32) {
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t v;
            // memcpy reads each index without needing the pointer to be 4-byte aligned.
            std::memcpy(&v, p + i * 4, 4);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    } else {
        for (uint64_t i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, p + i * 2, 2);
            lo = std::min<uint32_t>(lo, v);
            hi = std::max<uint32_t>(hi, v);
        }
    }
    *lowest = lo;
    *highest = hi;
}

void IDirect3DIndexBuffer9::indexRange(UINT start, uint64_t count, uint32_t* lowest, uint32_t* highest)
{
    const uint64_t now = generation();
    // An entry with count 0 is an unused slot. A hit needs the same start, the same count and the
    // current generation.
    for (const Range& r : m_ranges)
        if (r.count && r.generation == now && r.start == start && r.count == count) {
            *lowest = r.lowest;
            *highest = r.highest;
            return;
        }
    uint32_t lo = 0, hi = 0;
    scan(bytes() + uint64_t(start) * indexBytes(), m_format, count, &lo, &hi);
    *lowest = lo;
    *highest = hi;
    // The ring overwrites the oldest of the kRanges (16) entries: after 16 distinct runs, the
    // first one is scanned again.
    m_ranges[m_nextRange] = {now, start, count, lo, hi};
    m_nextRange = (m_nextRange + 1) % kRanges;
}

void IDirect3DIndexBuffer9::describe(char* text, std::size_t size) const
{
    // snprintf cuts the text to `size` bytes, terminator included.
    std::snprintf(text, size, "index buffer %u bytes format %u usage 0x%x, %lu reference(s)", this->size(),
                  unsigned(m_format), unsigned(m_usage), static_cast<unsigned long>(m_refs));
}
