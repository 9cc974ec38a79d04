#pragma once

#include <QString>

// The call totals over one year of calls, per number and per customer, as the totals window
// runs them (statement, PRINT1 filled, ranking read back), beside isql-fb running the same
// statements on the same database in the same run. Prints its figures to standard output.
// Returns 0, or 1 when a side counted no rows or the two sides differ (a measurement of
// nothing is no measurement: it says so and fails).
int runTotalsBench(const QString& dbPath, int rounds = 3);
