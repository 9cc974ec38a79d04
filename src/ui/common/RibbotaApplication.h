#pragma once

#include <QApplication>
#include <QIcon>

// The application object: title "リボタ３", the program's icon, the Japanese UI font, Qt's own
// texts in Japanese, and the application-wide exception handler around every event delivery.
class RibbotaApplication : public QApplication
{
    Q_OBJECT
public:
    RibbotaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Sets the Japanese UI font (IPA P Gothic when installed).
    static void applyJapaneseFont();
    // The Japanese font family installed (IPA P Gothic first); empty when there is none.
    static QString japaneseFamily();
    // Loads Qt's Japanese translation (file dialogs, the text fields' menu, standard buttons,
    // the print preview) into the application; false when it is not installed.
    static bool loadQtJapanese();
    // The program's icon in every size it is drawn in.
    static QIcon appIcon();
};
