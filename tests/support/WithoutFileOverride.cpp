/*
 * Drops the three file-permission override capabilities from the calling thread's effective set on
 * construction and, only if it dropped them, writes the saved effective words back on destruction,
 * through the raw capget and capset calls with their two data words.
 */
#include "WithoutFileOverride.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// All three capabilities number below 32, so their bits lie in the first data word only.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool getCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool setCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

WithoutFileOverride::WithoutFileOverride()
{
    __user_cap_data_struct data[2] = {};
    if (!getCaps(data))
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    if ((data[0].effective & kOverrides) == 0) {
        m_ok = true;
        return;
    }
    // Only the effective set changes; the permitted set keeps the bits, so they can be raised
    // again later.
    data[0].effective &= ~kOverrides;
    m_dropped = m_ok = setCaps(data);
}

WithoutFileOverride::~WithoutFileOverride()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (!getCaps(data))
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    setCaps(data);
}
