/*
 * Keeps a combo box and a parallel ID list in step, so the ID of entry i is ids[i].
 */
#include "ui/accept/CodeCombo.h"

#include "records/MasterCache.h"

#include <QComboBox>

namespace CodeCombo {

void fill(QComboBox* combo, const CodeList* list, QStringList& ids)
{
    combo->clear();
    ids = list ? list->ids : QStringList{QString()};
    combo->addItems(list ? list->names : QStringList{QString()});
}

void select(QComboBox* combo, const QStringList& ids, const QString& id)
{
    // An ID missing from ids gives indexOf -1, which leaves nothing selected.
    combo->setCurrentIndex(id.isEmpty() ? 0 : static_cast<int>(ids.indexOf(id)));
}

QString idOf(const QComboBox* combo, const QStringList& ids)
{
    const int i = combo->currentIndex();
    return i > 0 && i < ids.size() ? ids.at(i) : QString();
}

} // namespace CodeCombo
