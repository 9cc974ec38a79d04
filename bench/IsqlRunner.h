#pragma once

#include <QString>

// Runs a script through isql-fb on a database (as the program's user) for the baselines the
// benchmarks print beside their own figures.
namespace IsqlRunner {

// The wall time of the whole run in microseconds; *error is set when isql-fb failed or a
// statement failed.
double run(const QString& isql, const QString& path, const QString& script, QString* output,
           QString* error);
// Mean time per repetition in microseconds of `perRun` (repeated n times) after `setup`: the
// run with the repetitions less the run with the set-up only, divided by n.
double meanPerRepetition(const QString& isql, const QString& path, const QString& setup,
                         const QString& perRun, int n, QString* error);

// The number of rows isql-fb returns for one select (its "Records affected" count); -1 with
// *error set when it failed.
int rowCount(const QString& isql, const QString& path, const QString& select, QString* error);

} // namespace IsqlRunner
