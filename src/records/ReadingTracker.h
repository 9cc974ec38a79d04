#pragma once

#include <QString>

// Follows what a kana-kanji input method does in a name field and tells the reading of what
// it committed: the kana the user typed before converting it.
//
// An input method shows the text being composed (the pre-edit text) and, when the user
// accepts it, commits the final text. While the user types, the pre-edit text is kana (or
// kana with a romaji letter still pending: "やまd"); after a conversion it is the converted
// text ("山田太郎"). The last all-kana pre-edit text of a composition is its reading. A
// composition may be committed in parts: the first segment is committed while the rest is
// still composed. Its reading is then given as soon as it is known to belong to the committed
// part (the rest still in kana is the end of the reading), or else with the end of the
// composition.
class ReadingTracker
{
public:
    // One input-method event: the pre-edit text after it and the text it commits. Returns the
    // reading that belongs to text committed by this event, in kana as typed; empty when there
    // is none (nothing committed, or committed text whose reading is not known yet or at all).
    QString feed(const QString& preedit, const QString& commit);

    // Whether the last commit brought text that had no kana to read (an input method that
    // shows no kana, or one that commits kanji directly).
    bool lastCommitUnread() const { return m_lastCommitUnread; }

    void reset();

private:
    QString m_kana;               // reading of the composition (the part not yet given out)
    bool m_partCommitted = false; // part of the composition is committed, its reading held
    bool m_lastCommitUnread = false;
};
