/*
 * Wraps one status object taken from the client library's master interface, reports whether it
 * holds errors, and turns it into a message, a list of error codes or a thrown FbError. message()
 * formats the error with the library's formatStatus. For a codec other than UTF-8, it first copies
 * the error vector into a fresh status whose string arguments Utf8Arguments has decoded with the
 * codec and re-encoded as UTF-8, so the formatted text can always be read as UTF-8. check()
 * combines message() and errorCodes().
 */
#include "data/FbStatus.h"

#include "data/FbEnvironment.h"
#include "data/FbError.h"
#include "data/FbTextCodec.h"

#include <ibase.h>
#include <list>
#include <vector>

namespace {

// A status vector whose string arguments are re-encoded as UTF-8, read with the codec.
class Utf8Arguments
{
public:
    Utf8Arguments(const intptr_t* v, const FbTextCodec& codec)
    {
        // A counted string takes three slots (kind, length, pointer) and every other kind takes
        // two. The walk stops after 512 slots even if isc_arg_end never appears.
        for (int i = 0; v[i] != isc_arg_end && i < 512;) {
            const intptr_t kind = v[i];
            if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_cstring) {
                const char* p =
                    reinterpret_cast<const char*>(v[i + (kind == isc_arg_cstring ? 2 : 1)]);
                const QByteArrayView bytes =
                    kind == isc_arg_cstring ? QByteArrayView(p, v[i + 1]) : QByteArrayView(p);
                m_texts.push_back(codec.decodeMessageText(bytes).toUtf8());
                // A counted string becomes a plain string because its UTF-8 copy in m_texts ends
                // with a terminating null.
                m_vector.push_back(kind == isc_arg_cstring ? isc_arg_string : kind);
                m_vector.push_back(reinterpret_cast<intptr_t>(m_texts.back().constData()));
                i += kind == isc_arg_cstring ? 3 : 2;
            } else {
                m_vector.push_back(kind);
                m_vector.push_back(v[i + 1]);
                i += 2;
            }
        }
        m_vector.push_back(isc_arg_end);
    }
    const intptr_t* vector() const { return m_vector.data(); }

private:
    std::list<QByteArray> m_texts; // stable addresses
    std::vector<intptr_t> m_vector;
};

} // namespace

FbStatus::FbStatus(const FbTextCodec* codec)
    : m_status(FbEnvironment::master()->getStatus()), m_wrapper(m_status), m_codec(codec)
{
}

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
    // With no codec or a UTF-8 codec, the engine's texts are already UTF-8, so the status is
    // formatted as it is.
    if (m_codec && m_codec->kind() != FbTextCodec::Kind::Utf8) {
        const Utf8Arguments args(m_status->getErrors(), *m_codec);
        // args must outlive formatStatus, because the copied vector points into its texts.
        Firebird::IStatus* copy = FbEnvironment::master()->getStatus();
        copy->setErrors(args.vector());
        FbEnvironment::util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                            copy);
        copy->dispose();
    } else {
        FbEnvironment::util()->formatStatus(buffer.data(), static_cast<unsigned>(buffer.size()),
                                            m_status);
    }
    return QString::fromUtf8(buffer.data()).trimmed();
}

qint64 FbStatus::errorCode() const
{
    const QList<qint64> all = errorCodes();
    // Returns 0 when the status holds no error.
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
    // Only isc_arg_gds entries are codes. For example, {gds, A, string, p, gds, B, end} yields [A,
    // B].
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
