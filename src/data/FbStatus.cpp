#include "data/FbStatus.h"

#include "data/FbEnvironment.h"
#include "data/FbError.h"

#include <vector>

FbStatus::FbStatus() : m_status(FbEnvironment::master()->getStatus()), m_wrapper(m_status) {}

FbStatus::~FbStatus()
{
    m_status->dispose();
}

bool FbStatus::failed() const
{
    return (m_status->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

QString FbStatus::message() const
{
    if (!failed())
        return {};
    std::vector<char> buffer(8192);
    FbEnvironment::util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                        m_status);
    return QString::fromUtf8(buffer.data()).trimmed();
}

qint64 FbStatus::errorCode() const
{
    if (!failed())
        return 0;
    // The vector starts with isc_arg_gds (1) and the main error code.
    const intptr_t* v = m_status->getErrors();
    return v[0] == 1 ? static_cast<qint64>(v[1]) : 0;
}

void FbStatus::check()
{
    if (failed())
        throw FbError(message(), errorCode());
}
