/*
 * Exercises IniFile against real files in a temporary folder. Each case writes raw bytes, opens
 * them through IniFile, and checks either what readString returns or the exact bytes left on disk
 * after writeString, deleteKey or deleteSection. Section and key lookups ignore case, and the
 * first match wins. Writes reach the disk at once, keep the file's encoding and untouched lines,
 * and throw IniWriteError when they cannot be stored. AnsiText::encode produces the Shift-JIS
 * bytes that the Cp932 cases start from.
 */
#include "app/AnsiText.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstIniFile : public QObject
{
    Q_OBJECT
private:
    // The folder lives as long as the test object and is removed with it. Cases use distinct file
    // names, and write() truncates, so the data rows that share read.ini each start from their own
    // bytes.
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // Replaces the whole file with the given bytes. A failed open records a test failure and
    // returns from this helper only, so the calling case carries on and fails at its later checks.
    void write(const QString& p, const QByteArray& text)
    {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Returns the file's raw bytes, or an empty array when it cannot be opened, so byte
    // comparisons see encoding, byte order mark and CRLF line ends exactly.
    QByteArray content(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Uses CRLF line ends and covers a plain value, a double-quoted value with inner blanks,
        // an empty value, a single-quoted value, and blanks around both key and value.
        const QByteArray base = "[Basic]\r\nJouchu=1\r\nName=\"  quoted  \"\r\nEmpty=\r\n"
                                "Single='x'\r\n  Spaced  =  v  \r\n";
        QTest::newRow("exact") << base << "Basic"
                               << "Jouchu"
                               << "1";
        QTest::newRow("case-insensitive section and key") << base << "BASIC"
                                                          << "JOUCHU"
                                                          << "1";
        QTest::newRow("quotes stripped, inner blanks kept") << base << "basic"
                                                            << "name"
                                                            << "  quoted  ";
        QTest::newRow("single quotes stripped") << base << "basic"
                                                << "single"
                                                << "x";
        QTest::newRow("blanks around key and value") << base << "basic"
                                                     << "spaced"
                                                     << "v";
        // An entry that exists but is empty reads as the default, the same as a missing one.
        QTest::newRow("empty value gives default") << base << "basic"
                                                   << "empty"
                                                   << "DEF";
        QTest::newRow("missing key gives default") << base << "basic"
                                                   << "nope"
                                                   << "DEF";
        QTest::newRow("missing section gives default") << base << "other"
                                                       << "jouchu"
                                                       << "DEF";
        QTest::newRow("duplicate key: first wins") << QByteArray("[A]\nk=1\nk=2\n") << "A"
                                                   << "k"
                                                   << "1";
        // Only the first [A] is searched. The later [a] matches it without regard to case, yet its
        // k=late is never found, so the default comes back.
        QTest::newRow("duplicate section: first one only")
            << QByteArray("[A]\nx=1\n[B]\ny=2\n[a]\nk=late\n") << "A"
            << "k"
            << "DEF";
        // A line of control bytes, a line with no '=', one with an empty key and a ';' comment
        // line are all skipped, leaving k=ok as the only entry of [A].
        QTest::newRow("garbage lines ignored")
            << QByteArray("\x01\x02garbage\n[A]\nno equals here\n=novalue\n;k=comment\nk=ok\n")
            << "A"
            << "k"
            << "ok";
        QTest::newRow("UTF-8 Japanese value")
            << QByteArray("[CALLER]\nUNKNOWN_NAME=発信者不明\n") << "caller"
            << "unknown_name" << QString::fromUtf8("発信者不明");
        // The line is split at the first '=' only, so the value keeps its own '=' signs.
        QTest::newRow("value containing '='") << QByteArray("[L]\nDB=Driver=x;DSN=y\n") << "L"
                                              << "DB"
                                              << "Driver=x;DSN=y";
        // An entry above the first section header belongs to no section, so [A] has no k.
        QTest::newRow("key before any section is not in a section")
            << QByteArray("k=1\n[A]\n") << "A"
            << "k"
            << "DEF";
    }
    void read()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString p = path("read.ini");
        write(p, text);
        // Every row reads through a fresh IniFile with "DEF" as the default, which is what the
        // default-expecting rows compare against.
        QCOMPARE(IniFile(p).readString(section, key, QStringLiteral("DEF")), expected);
    }

    void writeKeepsOtherLinesAndReplacesFirstMatch()
    {
        const QString p = path("write.ini");
        write(p, "; comment\r\n[Basic]\r\nJOUCHU=0\r\nOther=x\r\n\r\n[Next]\r\nA=1\r\n");
        IniFile ini(p);
        ini.writeString(QStringLiteral("basic"), QStringLiteral("jouchu"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("BASIC"), QStringLiteral("New"), QStringLiteral("n"));
        ini.writeString(QStringLiteral("Added"), QStringLiteral("K"), QStringLiteral("v"));
        // jouchu replaces the value of the first JOUCHU but keeps its spelling. New joins [Basic]
        // after its last entry and ahead of the blank line. The unknown section [Added] is
        // appended at the end after a blank line, all with CRLF line ends.
        QCOMPARE(content(p),
                 QByteArray("; comment\r\n[Basic]\r\nJOUCHU=1\r\nOther=x\r\nNew=n\r\n\r\n"
                            "[Next]\r\nA=1\r\n\r\n[Added]\r\nK=v\r\n"));
    }

    void writeIsImmediateAndSeenByAnotherReader()
    {
        const QString p = path("immediate.ini");
        // Two independent objects share a file that does not exist yet. The write creates it, and
        // b, constructed before the write, still reads the new value.
        IniFile a(p);
        IniFile b(p);
        a.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("1"));
        QCOMPARE(b.readString(QStringLiteral("s"), QStringLiteral("K")), QStringLiteral("1"));
    }

    void lineBreakInValueCannotSplitTheEntry()
    {
        const QString p = path("crlf.ini");
        IniFile ini(p);
        // CR and LF in a value each become a blank, so "a\r\n[X]\nb=c" is stored on one line as "a
        // [X] b=c" (two blanks for CRLF), and no [X] section appears.
        ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\r\n[X]\nb=c"));
        QCOMPARE(ini.sections(), QStringList{QStringLiteral("S")});
        QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("k")),
                 QStringLiteral("a  [X] b=c"));
    }

    void unwritableFileThrows()
    {
        // The folder does not exist under /proc, where files cannot be created, so the write must
        // fail and report it by throwing IniWriteError.
        IniFile ini(QStringLiteral("/proc/ribbota-no-such/x.ini"));
        QVERIFY_THROWS_EXCEPTION(
            IniWriteError,
            ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    }

    void encodingKeptOnWrite_data()
    {
        // A file from an older workstation is in Shift-JIS; the program's own are UTF-8.
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<IniFile::Encoding>("kind");
        QTest::newRow("Shift-JIS") << "sjis" << IniFile::Encoding::Cp932;
        QTest::newRow("UTF-8") << "utf8" << IniFile::Encoding::Utf8;
        QTest::newRow("UTF-8 with byte order mark") << "bom" << IniFile::Encoding::Utf8;
    }
    void encodingKeptOnWrite()
    {
        QFETCH(QString, encoding);
        QFETCH(IniFile::Encoding, kind);
        // Builds the on-disk bytes for each row: Shift-JIS through AnsiText, or UTF-8 with the
        // three-byte byte order mark prefixed for the "bom" row.
        const auto encode = [&](const QString& text) {
            if (encoding == QLatin1String("sjis"))
                return AnsiText::encode(text);
            return (encoding == QLatin1String("bom") ? QByteArray("\xEF\xBB\xBF") : QByteArray()) +
                   text.toUtf8();
        };
        const QString before =
            QStringLiteral("; 表示の設定\r\n[CALLER]\r\nUNKNOWN_NAME=非通知～①髙﨑\r\n"
                           "[SPEAK]\r\nFOOT1=様からお電話です\r\n");
        const QString p = path("encoding.ini");
        write(p, encode(before));
        IniFile ini(p);
        QCOMPARE(ini.readString(QStringLiteral("CALLER"), QStringLiteral("UNKNOWN_NAME")),
                 QStringLiteral("非通知～①髙﨑"));
        QCOMPARE(ini.readString(QStringLiteral("SPEAK"), QStringLiteral("FOOT1")),
                 QStringLiteral("様からお電話です"));
        // encoding() gives Utf8 for both UTF-8 rows. Whether a byte order mark was present is
        // checked only by the byte comparison after the write.
        QCOMPARE(ini.encoding(), kind);
        ini.writeString(QStringLiteral("SPEAK"), QStringLiteral("FOOT2"),
                        QStringLiteral("え、でんわです"));
        // The expected file is the old text plus the new entry appended to the end of [SPEAK],
        // encoded the same way. A write must therefore neither switch encoding nor drop or add a
        // byte order mark.
        QCOMPARE(content(p), encode(before + QStringLiteral("FOOT2=え、でんわです\r\n")));
        QCOMPARE(ini.readString(QStringLiteral("SPEAK"), QStringLiteral("FOOT2")),
                 QStringLiteral("え、でんわです"));
    }

    void shiftJisFileRefusesWhatItCannotHold()
    {
        const QString p = path("sjis-refuse.ini");
        const QByteArray before =
            AnsiText::encode(QStringLiteral("[CALLER]\r\nUNKNOWN_NAME=非通知\r\n"));
        write(p, before);
        IniFile ini(p);
        // The emoji has no Shift-JIS form, so the write throws instead of storing the value, and
        // the file's bytes stay exactly as they were.
        QVERIFY_THROWS_EXCEPTION(IniWriteError, ini.writeString(QStringLiteral("CALLER"),
                                                                QStringLiteral("UNKNOWN_KANA"),
                                                                QStringLiteral("すし🍣")));
        QCOMPARE(content(p), before);
    }

    void deleteKeyAndSection()
    {
        const QString p = path("delete.ini");
        write(p, "[A]\nk=1\nj=2\n[B]\nx=1\n");
        IniFile ini(p);
        // deleteKey and deleteSection match names without regard to case, while keys() and
        // sections() return names as spelled in the file.
        ini.deleteKey(QStringLiteral("a"), QStringLiteral("K"));
        QCOMPARE(ini.keys(QStringLiteral("A")), QStringList{QStringLiteral("j")});
        ini.deleteSection(QStringLiteral("b"));
        QCOMPARE(ini.sections(), QStringList{QStringLiteral("A")});
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
