#pragma once

#include <QString>

// The call totals over one year of calls, per number and per customer, as the totals window
// runs them (statement, PRINT1 filled, ranking read back), beside isql-fb running the same
// statements on the same database in the same run. Prints its figures to standard output.
void runTotalsBench(const QString& dbPath, int rounds = 3);
