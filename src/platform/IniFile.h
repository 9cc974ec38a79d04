#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// A failure to write a profile file. what() is UTF-8.
class IniWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An INI file with the semantics of the classic profile functions:
//  - section and key names compare without regard to letter case, the first match wins;
//  - a value's surrounding blanks and one pair of surrounding quotes are removed;
//  - a missing key or an empty value yields the caller's default;
//  - every write goes to disk at once (whole file replaced atomically), comments and
//    unrelated lines are kept; lines that are neither section, key nor comment are ignored.
// Text is UTF-8, except in a file that is not valid UTF-8: that one was written on Windows in
// its Japanese code page and is read as CP932, and every write keeps it in CP932, so that the
// older workstations that share it can still read it. A value that CP932 cannot hold is then
// refused (IniWriteError), not replaced. The file is read anew on every call, so other
// processes' writes are seen.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // Writes one value at once; throws IniWriteError when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void deleteKey(const QString& section, const QString& key);
    void deleteSection(const QString& section);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // True when the file exists and cannot be read.
    bool unreadable() const;

    enum class Encoding
    {
        Utf8,
        Cp932
    };
    // The encoding of the file as last read (UTF-8 for a missing one).
    Encoding encoding() const { return m_encoding; }

private:
    QStringList readLines() const;
    void writeLines(const QStringList& lines);

    QString m_path;
    // What the last read found; the next write keeps it.
    mutable Encoding m_encoding = Encoding::Utf8;
    mutable bool m_bom = false;
};
