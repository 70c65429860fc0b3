/*
 * Keeps a vertex or index buffer's bytes in memory and mirrors them into a backend buffer. The
 * constructor sizes the memory copy, and create() makes the backend buffer for every pool except
 * system memory and scratch. Lock hands out pointers into the copy and widens a dirty byte range.
 * The last Unlock sends that range to the backend, or the whole copy after a discard.
 */
#include "platform/d3d9/Direct3DBuffer9.h"

#include "platform/d3d9/DeviceBackend.h"
#include "platform/d3d9/Direct3DDevice9.h"

#include <algorithm>
#include <new>

IDirect3DBuffer9::IDirect3DBuffer9(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool, UINT size,
                                   DWORD usage)
    : IDirect3DResource9(device, type, pool, false), m_usage(usage)
{
    try {
        // A failed allocation leaves the copy empty, and create() then reports that as
        // D3DERR_OUTOFVIDEOMEMORY.
        m_bytes.assign(size, 0);
    } catch (const std::bad_alloc&) {
    }
}

IDirect3DBuffer9::~IDirect3DBuffer9()
{
    if (m_storage)
        m_device->backend().destroyBuffer(m_storage);
}

HRESULT IDirect3DBuffer9::create()
{
    if (m_bytes.empty())
        return D3DERR_OUTOFVIDEOMEMORY;
    if (m_pool == D3DPOOL_SYSTEMMEM || m_pool == D3DPOOL_SCRATCH)
        return D3D_OK;
    m_storage = m_device->backend().createBuffer(size(), m_type == D3DRTYPE_INDEXBUFFER,
                                                 (m_usage & D3DUSAGE_DYNAMIC) != 0);
    return m_storage ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

HRESULT IDirect3DBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Example: with size() 256, offset 64 and size 0, end is 256. The 64-bit sum keeps a large
    // offset plus size from wrapping around UINT.
    const uint64_t end = size == 0 ? uint64_t(this->size()) : uint64_t(offset) + size;
    // A zero-byte buffer refuses every lock, because offset 0 is not below size 0.
    if (offset >= this->size() || end > this->size())
        return D3DERR_INVALIDCALL;
    if (!(flags & D3DLOCK_READONLY)) {
        // An empty range starts afresh: this happens after an unlock, or when only read-only locks
        // came before. Otherwise nested write locks merge; for example, 0..16 then 64..80 give
        // 0..80.
        if (m_locks == 0 || m_dirtyBegin == m_dirtyEnd) {
            m_dirtyBegin = offset;
            m_dirtyEnd = UINT(end);
        } else {
            m_dirtyBegin = std::min(m_dirtyBegin, offset);
            m_dirtyEnd = std::max(m_dirtyEnd, UINT(end));
        }
        if ((flags & D3DLOCK_DISCARD) && (m_usage & D3DUSAGE_DYNAMIC))
            m_discard = true;
    }
    ++m_locks;
    // Read-only locks bump it too, because the caller still gets a writable pointer.
    ++m_generation;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

HRESULT IDirect3DBuffer9::Unlock()
{
    if (m_locks == 0)
        return D3DERR_INVALIDCALL;
    if (--m_locks > 0)
        return D3D_OK;
    // Nothing is uploaded for pools without backend storage, or when the locks wrote nothing.
    if (m_storage && m_dirtyBegin < m_dirtyEnd) {
        // A discard hands the backend the whole buffer: a fresh allocation
        // never waits for draws that still read the old one.
        if (m_discard)
            m_device->backend().uploadBuffer(m_storage, 0, m_bytes.data(), size(), true);
        else
            m_device->backend().uploadBuffer(m_storage, m_dirtyBegin, m_bytes.data() + m_dirtyBegin,
                                             m_dirtyEnd - m_dirtyBegin, false);
    }
    // This is cleared whether or not an upload happened, so the next write lock starts a new
    // range.
    m_dirtyBegin = m_dirtyEnd = 0;
    m_discard = false;
    return D3D_OK;
}
