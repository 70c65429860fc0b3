/*
 * A replicated value registers itself with a NetControl when it is built and unregisters when it
 * is destroyed. Bytes from another machine are staged by setReceived. commit copies them into the
 * value only when kTakeReceived is set and accepts approves them, then clears the dirty and
 * received marks.
 */
#include "game/net/NetValue.h"

#include "engine/core/base/Report.h"
#include "game/net/NetControl.h"
#include "game/net/NetPayload.h"

#include <algorithm>
#include <cstring>

NetValue::NetValue()
    : NetValue(NetControl::getInstance())
{
}

NetValue::NetValue(NetControl& control)
    : m_control(control)
{
    m_control.addValue(this);
}

NetValue::~NetValue()
{
    m_control.removeValue(this);
}

uint8_t* NetValue::data()
{
    return m_value;
}

int32_t NetValue::size() const
{
    return int32_t(sizeof m_value);
}

bool NetValue::isDirty() const
{
    return m_dirty != 0;
}

void NetValue::setReceived(const uint8_t* bytes, uint32_t length)
{
    // At most the buffer's size is copied; a shorter length leaves the rest of the earlier staged
    // bytes unchanged.
    std::memcpy(m_received, bytes, std::min<size_t>(length, sizeof m_received));
    m_hasReceived = 1;
}

bool NetValue::commit()
{
    if (m_hasReceived && (m_flags & kTakeReceived)) {
        // Another machine's word: taken only when it is a value this one
        // can hold.
        if (accepts(m_received))
            std::memcpy(m_value, m_received, sizeof m_value);
        else
            refuseReceived(m_id, "value " + std::to_string(m_id) + " refused: out of range");
    }
    // Cleared whether the bytes were taken, refused or ignored; the result is always false.
    m_dirty = 0;
    m_hasReceived = 0;
    return false;
}

int32_t NetValue::getId() const
{
    return m_id;
}

int32_t NetValue::getFlags() const
{
    return m_flags;
}

const std::string& NetValue::getName() const
{
    return m_name;
}

void NetValue::setName(const std::string& name)
{
    m_name = name;
}

bool NetValue::accepts(const uint8_t*) const
{
    return true;
}

void NetValue::setId(int32_t id)
{
    // An id the control already knows is reported as an assertion, but the id is still assigned.
    if (m_control.getValueId(id))
        reportAssertion("\"!NetControl::getInstance().getValueId(id)\"");
    m_id = id;
}
