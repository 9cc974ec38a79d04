#include "records/ReadingGenerator.h"

#include "app/OpLog.h"
#include "records/KanaForms.h"

#include <QRegularExpression>
#include <QStringList>

#ifdef RIBBOTA_HAVE_MECAB
#include <mecab.h>
#include <memory>

namespace {

struct TaggerDeleter
{
    void operator()(MeCab::Tagger* t) const { delete t; }
};

// One analyser for the process, made on first use (loading the dictionary takes a moment).
MeCab::Tagger* tagger()
{
    static std::unique_ptr<MeCab::Tagger, TaggerDeleter> instance = [] {
        std::unique_ptr<MeCab::Tagger, TaggerDeleter> t(MeCab::createTagger(""));
        if (!t)
            writeLogAlways(QStringLiteral("ReadingGenerator: MeCab could not be loaded: ") +
                           QString::fromUtf8(MeCab::getTaggerError()));
        return t;
    }();
    return instance.get();
}

// The reading of one word without blanks: the dictionary's reading of each morpheme (field 8
// of the IPA dictionary's features), or the morpheme as written when it has none.
QString readWord(MeCab::Tagger* t, const QString& word)
{
    const QByteArray utf8 = word.toUtf8();
    const MeCab::Node* node = t->parseToNode(utf8.constData(), utf8.size());
    QString out;
    for (; node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        const QString surface = QString::fromUtf8(node->surface, node->length);
        const QStringList features = QString::fromUtf8(node->feature).split(QLatin1Char(','));
        if (node->stat != MECAB_UNK_NODE && features.size() > 7 &&
            features.at(7) != QStringLiteral("*") && KanaForms::isReading(features.at(7)))
            out += features.at(7);
        else
            out += surface;
    }
    return out;
}

} // namespace
#endif

bool ReadingGenerator::available()
{
#ifdef RIBBOTA_HAVE_MECAB
    return tagger() != nullptr;
#else
    return false;
#endif
}

QString ReadingGenerator::reading(const QString& name)
{
#ifdef RIBBOTA_HAVE_MECAB
    MeCab::Tagger* t = tagger();
    if (!t || name.trimmed().isEmpty())
        return {};
    // The legal form of a company is not part of its reading (株式会社山田商店 reads
    // やまだしょうてん), as customer readings are kept for sorting and announcing.
    static const QRegularExpression legalForm(
        QStringLiteral("株式会社|有限会社|合同会社|合資会社|合名会社|[(（][株有][)）]|㈱|㈲"));
    const QString bare = QString(name).remove(legalForm);
    // Blanks (a full-width space between family and given name) stay where they are.
    static const QRegularExpression blanks(QStringLiteral("([\\s\\x{3000}]+)"));
    QString out;
    qsizetype from = 0;
    auto it = blanks.globalMatch(bare);
    while (it.hasNext()) {
        const auto m = it.next();
        out += readWord(t, bare.mid(from, m.capturedStart() - from));
        out += m.captured();
        from = m.capturedEnd();
    }
    out += readWord(t, bare.mid(from));
    return KanaForms::toHiragana(out.trimmed());
#else
    Q_UNUSED(name);
    return {};
#endif
}

QString ReadingGenerator::reading(const QString& name, int kanaForm)
{
    return KanaForms::inForm(reading(name), kanaForm);
}
