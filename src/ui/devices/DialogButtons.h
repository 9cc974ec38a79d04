#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace DialogButtons {

// Adds the right-aligned "OK" and "キャンセル" buttons (or the captions given) of an input
// window to its layout. Enter does not press them (it moves between the fields); Cancel
// rejects the dialog.
void addOkCancel(QDialog* dialog, QBoxLayout* layout, QPushButton** ok, QPushButton** cancel,
                 const QString& okText = QStringLiteral("OK"),
                 const QString& cancelText = QStringLiteral("キャンセル"));

} // namespace DialogButtons
