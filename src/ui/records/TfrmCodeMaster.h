#pragma once

#include <QDialog>

class CodeMasterPanel;
class QPushButton;
class TdmCmn;
struct CodeMasterKind;

// The window of a code table: reception types ("対応区分登録") or results ("対応結果登録").
class TfrmCodeMaster : public QDialog
{
    Q_OBJECT
public:
    TfrmCodeMaster(TdmCmn& db, const CodeMasterKind& kind, QWidget* parent = nullptr);

    CodeMasterPanel* panel = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
