#include "records/ReadingTracker.h"

#include "records/KanaForms.h"

QString ReadingTracker::feed(const QString& preedit, const QString& commit)
{
    QString reading;
    if (!commit.isEmpty()) {
        if (preedit.isEmpty()) {
            // The composition ends with this commit.
            if (!m_kana.isEmpty())
                reading = m_kana;
            else if (KanaForms::isReading(commit))
                reading = commit; // kana committed as it was typed, or a blank
            m_kana.clear();
            m_partCommitted = false;
        } else if (KanaForms::isReading(preedit) && m_kana.size() > preedit.size() &&
                   m_kana.endsWith(preedit)) {
            // A first segment committed; the rest is still kana: the front is its reading.
            reading = m_kana.chopped(preedit.size());
            m_kana = preedit;
            m_partCommitted = false;
        } else if (m_kana.isEmpty()) {
            if (KanaForms::isReading(commit))
                reading = commit;
        } else {
            // A first segment committed, the rest already converted: the split of the reading
            // is not known, so the whole reading goes out with the end of the composition.
            m_partCommitted = true;
        }
        m_lastCommitUnread = reading.isEmpty() && !m_partCommitted;
        return reading;
    }
    if (preedit.isEmpty()) {
        // The composition was abandoned (everything erased or escaped).
        m_kana.clear();
        m_partCommitted = false;
        return {};
    }
    if (KanaForms::isReading(preedit) && !(m_partCommitted && m_kana.endsWith(preedit)))
        m_kana = preedit;
    return {};
}

void ReadingTracker::reset()
{
    m_kana.clear();
    m_partCommitted = false;
    m_lastCommitUnread = false;
}
