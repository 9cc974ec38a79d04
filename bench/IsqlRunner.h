#pragma once

#include <QString>

class FbConnection;

// Runs a script through isql-fb on a database (as the program's user) for the baselines the
// benchmarks print beside their own figures.
//
// The script goes through a file (-i): isql-fb drops bytes of double-byte characters that
// come on its standard input. Its connection character set is the one the program attaches
// with: UTF8 for a database of this program, NONE for one kept in Shift-JIS, whose script is
// written in CP932, so that both sides send the same bytes.
namespace IsqlRunner {

struct Target
{
    QString isql;
    QString path;
    bool shiftJis = false;

    // "UTF8" or "NONE".
    QString charset() const;
    // The lines every script begins with: dialect 1 and the character set.
    QString header() const;
};

// The target for a database as the program has it open.
Target target(const QString& isql, const FbConnection& db);

// The wall time of the whole run in microseconds; *error is set when isql-fb failed or a
// statement failed.
double run(const Target& target, const QString& script, QString* output, QString* error);
// Mean time per repetition in microseconds of `perRun` (repeated n times) after `setup`: the
// run with the repetitions less the run with the set-up only, divided by n.
double meanPerRepetition(const Target& target, const QString& setup, const QString& perRun, int n,
                         QString* error);

// The number of rows isql-fb returns for one select (its "Records affected" count); -1 with
// *error set when it failed.
int rowCount(const Target& target, const QString& select, QString* error);

} // namespace IsqlRunner
