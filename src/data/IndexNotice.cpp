/*
 * Holds the single process-wide notice pointer, null until setIndexNotice is called.
 */
#include "data/IndexNotice.h"

namespace {
IndexNotice* g_notice = nullptr;
}

IndexNotice* indexNotice()
{
    return g_notice;
}

void setIndexNotice(IndexNotice* notice)
{
    g_notice = notice;
}
