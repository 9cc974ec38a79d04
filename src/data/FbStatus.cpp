#include "data/FbStatus.h"

#include "data/FbEnvironment.h"
#include "data/FbError.h"

#include <ibase.h>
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
    const QList<qint64> all = errorCodes();
    return all.isEmpty() ? 0 : all.first();
}

QList<qint64> FbStatus::errorCodes() const
{
    QList<qint64> codes;
    if (!failed())
        return codes;
    // Pairs of an argument kind and its value, up to isc_arg_end; a counted string takes two
    // slots after its kind.
    const intptr_t* v = m_status->getErrors();
    for (int i = 0; v[i] != isc_arg_end && i < 512;) {
        const intptr_t kind = v[i];
        if (kind == isc_arg_gds)
            codes.append(static_cast<qint64>(v[i + 1]));
        i += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

void FbStatus::check()
{
    if (failed())
        throw FbError(message(), errorCodes());
}
