/*
 * Creates an input window's OK and cancel buttons and hands them back through ok and cancel. They
 * sit right-aligned on a new row below the layout's existing content.
 */
#include "ui/devices/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace DialogButtons {

void addOkCancel(QDialog* dialog, QBoxLayout* layout, QPushButton** ok, QPushButton** cancel,
                 const QString& okText, const QString& cancelText)
{
    *ok = new QPushButton(okText, dialog);
    *cancel = new QPushButton(cancelText, dialog);
    (*ok)->setAutoDefault(false);
    (*cancel)->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*ok);
    row->addWidget(*cancel);
    layout->addLayout(row);
    // Only cancel is connected here; the caller connects ok itself.
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace DialogButtons
