// Qt's own dialogs and menus as the program shows them: in Japanese (the application object
// loads Qt's translation), and the save dialog gives a typed name the extension of the file type
// chosen. With RIBBOTA_SHOTS set to a folder, the save dialog is saved there as a picture.

#include "WindowDriving.h"
#include "ui/common/GuiPrompter.h"
#include "ui/common/RibbotaApplication.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

// The texts of a widget's children of one kind, and of its actions.
template <typename T> QStringList texts(QWidget* w)
{
    QStringList out;
    for (T* child : w->findChildren<T*>())
        out << child->text();
    return out;
}

QStringList actionTexts(const QList<QAction*>& actions, bool toolTips = false)
{
    QStringList out;
    for (QAction* a : actions)
        out << (toolTips ? a->toolTip() : a->text().section(QLatin1Char('\t'), 0, 0));
    return out;
}

QString joined(const QStringList& l)
{
    return l.join(QLatin1Char('|'));
}

} // namespace

class TstQtDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A few standard texts of each of Qt's own windows read back in Japanese.
    void japaneseTexts_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("text field menu") << "menu"
                                         << "&Undo"
                                         << "元に戻す(&U)";
        QTest::newRow("text field menu, paste") << "menu"
                                                << "&Paste"
                                                << "貼り付け(&P)";
        QTest::newRow("file dialog, file name") << "file"
                                                << "File &name:"
                                                << "ファイル名(&N):";
        QTest::newRow("file dialog, folder") << "file"
                                             << "Look in:"
                                             << "アドレス:";
        QTest::newRow("file dialog, save button") << "file"
                                                  << "&Save"
                                                  << "保存(&S)";
        QTest::newRow("message box") << "box"
                                     << "Cancel"
                                     << "キャンセル";
        QTest::newRow("print preview") << "preview"
                                       << "Zoom out"
                                       << "縮小";
    }

    void japaneseTexts()
    {
        QFETCH(QString, where);
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        QStringList shown;
        if (where == QLatin1String("menu")) {
            QLineEdit edit;
            const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
            shown = actionTexts(menu->actions());
        } else if (where == QLatin1String("file")) {
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            shown = texts<QLabel>(&dialog) + texts<QPushButton>(&dialog);
        } else if (where == QLatin1String("box")) {
            QMessageBox box;
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            shown = texts<QPushButton>(&box);
        } else {
            QPrintPreviewDialog preview;
            for (QToolBar* bar : preview.findChildren<QToolBar*>())
                shown += actionTexts(bar->actions(), true);
        }
        QVERIFY2(shown.contains(japanese), qPrintable(joined(shown)));
        QVERIFY(!shown.contains(english));
    }

    // A name typed without an extension gets the one of the file type chosen; a typed
    // extension stays.
    void fileTypeSetsExtension_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("workbook") << 2 << "list"
                                  << "list.xlsx";
        QTest::newRow("CSV") << 1 << "list"
                             << "list.csv";
        QTest::newRow("text, the first type") << 0 << "list"
                                              << "list.txt";
        QTest::newRow("typed extension") << 2 << "list.csv"
                                         << "list.csv";
    }

    void fileTypeSetsExtension()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString seen;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog)
                return;
            seen = dialog->windowTitle();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!types || !name) {
                dialog->reject();
                return;
            }
            // Chosen from the keyboard, as a user picks a type.
            types->setFocus();
            for (int i = 0; i < type; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            name->setText(typed);
            shoot(dialog, QStringLiteral("save-dialog"));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        GuiPrompter prompter;
        const QString path =
            prompter.chooseSaveFile(QStringLiteral("出力先"), dir.path() + QStringLiteral("/"),
                                    QStringLiteral("ﾃｷｽﾄ ﾌｧｲﾙ (*.txt)|*.txt|CSV ﾌｧｲﾙ (*.csv)|*.csv|"
                                                   "ｴｸｾﾙ ﾌｧｲﾙ (*.xlsx)|*.xlsx;*.xls"));
        QCOMPARE(seen, QStringLiteral("出力先"));
        QCOMPARE(path, dir.path() + QLatin1Char('/') + chosen);
    }
};

int main(int argc, char** argv)
{
    // The program's own application object, which loads the translation.
    RibbotaApplication app(argc, argv);
    TstQtDialogs t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_qtdialogs.moc"
