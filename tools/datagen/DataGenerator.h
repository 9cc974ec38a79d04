#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <random>

class FbConnection;

// Fills an upgraded database with made-up but realistic data: staff, reception masters,
// customer option items and choices, postal codes, customers (Japanese names with readings in
// the three kana forms, numbers, addresses, option values), the phone book, calls spread over
// the years with memos, and reception records. Adds to what is there; keys continue from the
// generators.
class DataGenerator
{
public:
    struct Scale
    {
        int customers = 1000;
        int tels = 1200;
        int calls = 20000;
        int accepts = 1000;
        int years = 3;
        int staff = 8;
        int kanaForm = -1; // 0 katakana, 1 hiragana, 2 half-width; -1 all three mixed
        quint64 seed = 20240401;
    };

    DataGenerator(FbConnection& db, const Scale& scale,
                  std::function<void(const QString&)> progress);

    void run();

    // Every customer name the generator can make, with its reading in hiragana: family and
    // given name ("山田　太郎", "やまだ　たろう") and businesses, with and without "株式会社".
    static QList<QPair<QString, QString>> allNames();

private:
    struct Customer
    {
        int no;
        QString key; // CUST_TEL_NON
        QString name;
        QString reading;
    };
    struct Number
    {
        QString telNo;
        int customer; // index into m_customers, -1 when nobody owns it
    };
    struct Call
    {
        int logNo;
        QDateTime from;
        int number; // index into m_numbers, -1 for an unknown caller
    };

    void masters();
    void postalCodes();
    void customers();
    void phoneBook();
    void calls();
    void receptions();
    void setGenerator(const QString& name, qint64 value);
    qint64 generatorValue(const QString& name);
    int pick(int n);
    bool chance(double p);
    void report(const QString& what, qint64 done, qint64 total);

    FbConnection& m_db;
    Scale m_scale;
    std::function<void(const QString&)> m_progress;
    std::mt19937_64 m_rng;
    QStringList m_staff;
    QStringList m_types;
    QStringList m_results;
    QList<Customer> m_customers;
    QList<Number> m_numbers;
    QList<Call> m_calls;
    // Postal code rows made for the addresses: code, prefecture, city, area.
    struct Place
    {
        QString zip, pref, city, area, areaCode;
    };
    QList<Place> m_places;
};
