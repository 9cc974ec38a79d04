#pragma once

#include "data/Records.h"

#include <QDialog>

class ReadingCapture;
class Speaker;
class TdmCmn;
class QLabel;
class QLineEdit;
class QPushButton;

// "電話帳登録": shows, adds, edits and deletes the phone book entry of one number. Saving a
// number that is nobody's customer offers to register it as a customer too.
class TfrmTels : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        View,
        Edit,
        Add
    };

    // What the window showed when it closed.
    struct Outcome
    {
        int result = QDialog::Rejected;
        TTels tels;
        bool dataChanged = false;
    };

    TfrmTels(TdmCmn& db, Speaker& speaker, QWidget* parent = nullptr);
    ~TfrmTels() override;

    // Shows the entry of the number (empty fields when it has none) in view mode, modally.
    Outcome SearchShowModal(const QString& telNo);

    Mode mode() const { return m_mode; }
    bool dataChanged() const { return m_dataChanged; }
    // The values in the fields, as typed.
    TTels shown() const;

    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnOkClick();
    void btnCancelClick();
    void btnSearchClick();
    void btnCustTelClick();
    void btnCloseClick();
    void btnReadTestClick();
    void done(int result) override;

    QLineEdit* edtTel = nullptr;
    QLineEdit* edtCustTel = nullptr;
    QPushButton* btnCustTel = nullptr;
    QLineEdit* edtCaller = nullptr;
    QLineEdit* edtReadName = nullptr;
    QPushButton* btnReadTest = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
    ReadingCapture* readingCapture = nullptr;

    // The kana form of the spoken reading for a KANA_TYPE: the speech reads hiragana and
    // full-width katakana only, so the half-width form becomes full-width katakana.
    static int speechForm(int kanaType);

Q_SIGNALS:
    // A customer was registered for this number from the phone book: its page may be opened.
    void customerRegistered(const QString& custTelNon);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void build();
    void showTels(const TTels& t);
    void SetButton(Mode mode);
    void paintField(QLineEdit* field, bool enabled);

    TdmCmn& m_db;
    Speaker& m_speaker;
    Mode m_mode = Mode::View;
    TTels m_savedTels;
    bool m_dataChanged = false;
};
