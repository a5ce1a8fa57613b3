// SPDX-FileCopyrightText: QV12 Configurator contributors
// SPDX-License-Identifier: GPL-3.0-or-later
// --audit TARGET read into a store target: the kinds, the URI's parts, the password's
// places, and the masked text that is all anyone sees of it.
#include "production/store/storetarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStoreTarget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void targets_data();
    void targets();
    void refused_data();
    void refused();
    void passwordPlaces_data();
    void passwordPlaces();

private:
    QTemporaryDir m_folder;
};

void TestStoreTarget::init()
{
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", m_folder.filePath(u"none"_s).toUtf8());
}

void TestStoreTarget::targets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("sslmode");
    QTest::addColumn<QString>("shown");

    const int jsonl = int(StoreTarget::Kind::Jsonl), sqlite = int(StoreTarget::Kind::Sqlite),
              pg = int(StoreTarget::Kind::Postgresql);
    QTest::newRow("jsonl") << u"line/audit.jsonl"_s << jsonl << u"line/audit.jsonl"_s << QString() << 5432
                           << QString() << QString() << QString() << QString() << u"line/audit.jsonl"_s;
    QTest::newRow("sqlite file") << u"/srv/audit.sqlite"_s << sqlite << u"/srv/audit.sqlite"_s << QString() << 5432
                                 << QString() << QString() << QString() << QString() << u"/srv/audit.sqlite"_s;
    QTest::newRow("sqlite:") << u"sqlite:records"_s << sqlite << u"records"_s << QString() << 5432
                             << QString() << QString() << QString() << QString() << u"records"_s;
    QTest::newRow("full URI") << u"postgresql://station:p%40ss:w@db.example:6543/line?sslmode=verify-full"_s << pg
                              << QString() << u"db.example"_s << 6543 << u"station"_s << u"p@ss:w"_s << u"line"_s
                              << u"verify-full"_s << u"postgresql://station:***@db.example:6543/line?sslmode=verify-full"_s;
    QTest::newRow("postgres:, no password") << u"postgres://station@db/line"_s << pg << QString() << u"db"_s << 5432
                                            << u"station"_s << QString() << u"line"_s << QString()
                                            << u"postgresql://station@db/line"_s;
    QTest::newRow("socket folder") << u"postgresql://station:x@/line?host=/run/postgresql"_s << pg << QString()
                                   << u"/run/postgresql"_s << 5432 << u"station"_s << u"x"_s << u"line"_s << QString()
                                   << u"postgresql://station:***@/line?host=/run/postgresql"_s;
}

void TestStoreTarget::targets()
{
    QFETCH(QString, text);
    const auto target = parseStoreTarget(text);
    QVERIFY2(target, qPrintable(target ? QString() : target.error()));
    QTEST(int(target->kind), "kind");
    QTEST(target->file, "file");
    QTEST(target->host, "host");
    QTEST(target->port, "port");
    QTEST(target->password, "password");
    QTEST(target->database, "database");
    QTEST(target->sslmode, "sslmode");
    QTEST(target->describe(), "shown");
    QFETCH(QString, user);
    if (!user.isEmpty())
        QCOMPARE(target->user, user);
}

void TestStoreTarget::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    QTest::newRow("no database") << u"postgresql://u:secret@db"_s << u"names no database"_s;
    QTest::newRow("no host") << u"postgresql://u:secret@/line"_s << u"names no host"_s;
    QTest::newRow("unknown parameter") << u"postgresql://u:secret@db/line?password=secret"_s << u"\"password\""_s;
    QTest::newRow("bad port") << u"postgresql://u:secret@db:99999/line"_s << u"not a valid postgresql:// URI"_s;
    QTest::newRow("other scheme") << u"mysql://u:secret@db/line"_s << u"\"mysql\" is neither a file"_s;
    QTest::newRow("no kind") << u"records.txt"_s << u"\"records.txt\" is not a FILE.jsonl"_s;
    QTest::newRow("sqlite: alone") << u"sqlite:"_s << u"names no file"_s;
}

// A target that can't be read: what is wrong, and never the password.
void TestStoreTarget::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    const auto target = parseStoreTarget(text);
    QVERIFY(!target);
    QVERIFY2(target.error().contains(says), qPrintable(target.error()));
    QVERIFY2(!target.error().contains(u"secret"_s), qPrintable(target.error()));
}

void TestStoreTarget::passwordPlaces_data()
{
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QByteArray>("pgpass");
    QTest::addColumn<bool>("privateFile");
    QTest::addColumn<QString>("password");
    QTest::newRow("PGPASSWORD") << QByteArray("from-env") << QByteArray() << true << u"from-env"_s;
    QTest::newRow("pgpass exact") << QByteArray() << QByteArray("db:5432:line:station:from-file\n") << true
                                  << u"from-file"_s;
    QTest::newRow("pgpass first match, wildcards, escapes")
        << QByteArray() << QByteArray("# a comment\nother:*:*:*:no\n*:*:line:station:a\\:b\\\\c\n*:*:*:*:later\n")
        << true << u"a:b\\c"_s;
    QTest::newRow("pgpass others may read: ignored") << QByteArray() << QByteArray("*:*:*:*:open\n") << false
                                                     << QString();
    QTest::newRow("PGPASSWORD before pgpass") << QByteArray("from-env") << QByteArray("*:*:*:*:from-file\n") << true
                                              << u"from-env"_s;
}

void TestStoreTarget::passwordPlaces()
{
    QFETCH(QByteArray, environment);
    QFETCH(QByteArray, pgpass);
    QFETCH(bool, privateFile);
    if (!environment.isEmpty())
        qputenv("PGPASSWORD", environment);
    if (!pgpass.isEmpty()) {
        QFile file(m_folder.filePath(u"pgpass"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pgpass);
        file.close();
        QVERIFY(file.setPermissions(privateFile ? QFile::ReadOwner | QFile::WriteOwner
                                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        qputenv("PGPASSFILE", file.fileName().toUtf8());
    }
    const auto target = parseStoreTarget(u"postgresql://station@db/line"_s);
    QVERIFY(target);
    QTEST(target->password, "password");
    QCOMPARE(target->describe(), target->password.isEmpty() ? u"postgresql://station@db/line"_s
                                                            : u"postgresql://station:***@db/line"_s);
}

QTEST_GUILESS_MAIN(TestStoreTarget)
#include "tst_store_target.moc"
