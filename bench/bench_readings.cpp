// bench-readings: how often the reading made from a name (MeCab) equals the reading the data
// generator gives the name, over every name the generator can make. Prints the share of exact
// readings per kind of name and the names read otherwise.
#include "DataGenerator.h"
#include "records/KanaForms.h"
#include "records/ReadingGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!ReadingGenerator::available()) {
        std::fprintf(stderr, "bench-readings: MeCab with a dictionary is not installed\n");
        return 1;
    }
    struct Tally
    {
        int total = 0;
        int exact = 0;
    };
    Tally people, businesses;
    QStringList misses;
    QElapsedTimer clock;
    clock.start();
    const auto names = DataGenerator::allNames();
    for (const auto& [name, expected] : names) {
        const QString got = ReadingGenerator::reading(name);
        Tally& t = name.contains(QChar(0x3000)) ? people : businesses;
        ++t.total;
        if (got == expected)
            ++t.exact;
        else
            misses << name + QStringLiteral(": ") + got + QStringLiteral(" (") + expected +
                          QStringLiteral(")");
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    misses.removeDuplicates();
    for (const QString& m : misses)
        std::printf("%s\n", qPrintable(m));
    const auto pct = [](const Tally& t) { return t.total ? 100.0 * t.exact / t.total : 0.0; };
    std::printf("people:     %d/%d exact (%.1f%%)\n", people.exact, people.total, pct(people));
    std::printf("businesses: %d/%d exact (%.1f%%)\n", businesses.exact, businesses.total,
                pct(businesses));
    const Tally all{people.total + businesses.total, people.exact + businesses.exact};
    std::printf("all:        %d/%d exact (%.1f%%), %.3f ms per name\n", all.exact, all.total,
                pct(all), ms / std::max(1, all.total));
    return 0;
}
