/*
 * Measures the sample date-time text in the font and adds 16 pixels of margin.
 */
#include "ui/common/DateColumn.h"

#include "app/DateText.h"

#include <QFontMetrics>

namespace DateColumn {

int width(const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(DateText::kDateTimeSample) + 16;
}

} // namespace DateColumn
