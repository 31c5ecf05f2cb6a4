#include "Collect.h"
#include "PostgresServer.h"
#include "Render.h"
#include "TestDatabase.h"
#include "TestEnvironment.h"
#include "core/Error.h"
#include "monitordb/MonitorDB.h"
#include "monitordb/PostgresConnection.h"

#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>

using namespace tarnvue;
using namespace Qt::StringLiterals;
using test::errorOf;

namespace {

const double Day = 46328.0; // 2026-11-02 00:00
const double Minute = 1.0 / 1440.0;

// The poller's file: nodes with a null name, a null address and a shared
// address; node 1 polled every minute for nine days (more than one chunk of
// the server's rows), with polls without a reply, nulls and two polls at one
// time; node 2 every 5 minutes; node 9, which has no Nodes record.
void writeSource(const QString& path) {
    test::Rows nodes = test::fixtureNodes();
    nodes.swapItemsAt(4, 5); // stored out of the order of their identifiers
    test::Rows polls;
    for (int m = -9 * 1440; m < 0; ++m) {
        if (m % 97 == 0)
            polls << QVariantList{1, Day + m * Minute, -1, -1, -1, 100};
        else if (m % 131 == 0)
            polls << QVariantList{1, Day + m * Minute, QVariant(), QVariant(), 7, QVariant()};
        else
            polls << QVariantList{1,          Day + m * Minute, 10 + m % 23,
                                  9 + m % 23, 12 + m % 29,      (m % 50) ? 0 : 25};
    }
    polls << QVariantList{1, Day - 600 * Minute, 44, 40, 48, 0}; // a second poll at one time
    for (int m = -2 * 1440; m < 0; m += 5)
        polls << QVariantList{2, Day + m * Minute, 50 + m % 7, 50, 60, 0};
    polls << QVariantList{9, Day - Minute, 1, 1, 1, 0};
    test::writeDatabase(path, nodes, polls);
}

// Polls of nodes that have a record, as the collector copies them.
constexpr qint64 SourcePolls = 9 * 1440 + 1 + 2 * 1440 / 5;

// A copy whose failure fails the comparison after it, with the reason shown.
CollectReport copy(const CollectOptions& o,
                   const std::function<bool(const CollectReport&)>& afterBatch = {}) {
    try {
        return collectOnce(o, afterBatch);
    } catch (const Error& e) {
        qWarning("%s", qPrintable(e.description()));
        return {-1, -1, -1, -1};
    }
}

// The chart data text tarnvue-render writes for these arguments; empty when
// it fails, with the reason shown.
QByteArray chartText(const QStringList& arguments, const QString& output) {
    const RenderArguments parsed = parseRenderArguments(arguments + QStringList{u"-o"_s, output});
    QString out;
    QString errors;
    QTextStream outStream(&out);
    QTextStream errorStream(&errors);
    QFile file(output);
    if (parsed.options && runRender(*parsed.options, outStream, errorStream) == RenderOk &&
        file.open(QIODevice::ReadOnly))
        return file.readAll();
    errorStream.flush();
    qWarning("%s", qPrintable(parsed.error + errors));
    return {};
}

QStringList allSamples(MonitorDB& db, int node, double begin = Day - 10, double end = Day + 10) {
    return test::sampleTexts(*db.samples(node, begin, end));
}

} // namespace

class TestPostgres : public QObject {
    Q_OBJECT

    test::PostgresServer* m_server = nullptr;
    QTemporaryDir m_dir;

    QString source() const { return m_dir.filePath(u"source.db"_s); }
    QString jet() const { return test::fixturePath(u"jet/pollwatch-small.mdb"_s); }
    CollectOptions options(const QString& from, const QString& schema) const {
        CollectOptions o;
        o.from = from;
        o.to = m_server->uri(u"postgres"_s);
        o.schema = schema;
        return o;
    }

private slots:
    void initTestCase() {
        QString why;
        bool mustFail = false;
        m_server = test::PostgresServer::shared(&why, &mustFail);
        if (!m_server && mustFail)
            QFAIL(qPrintable(why));
        if (!m_server)
            QSKIP(qPrintable(why));
        writeSource(source());
    }

    // A file copied to the server answers every query as the file does: the
    // chart data text tarnvue-render writes, byte for byte; the nodes; the
    // samples, bit for bit, also with two readers open at once on one
    // connection.
    void sameAnswersAsTheFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("span"); // from, to and bucket width
        QTest::newRow("SQLite, node 1, nine days by the hour")
            << source() << 1 << "2026-10-24 00:00|2026-11-02 00:00|60";
        QTest::newRow("Access, node 5, minutes")
            << jet() << 5 << "2026-11-01 00:00|2026-11-02 01:00|1";
    }
    void sameAnswersAsTheFile() {
        QFETCH(QString, file);
        QFETCH(int, node);
        QFETCH(QString, span);
        const QString schema = u"site "_s + QString::number(node);
        QCOMPARE(copy(options(file, schema)).polls, file == source() ? SourcePolls : 3552);
        const QString uri =
            m_server->uri(u"postgres"_s, u"schema="_s + QUrl::toPercentEncoding(schema));
        const QStringList bounds = span.split(QLatin1Char('|'));
        const QStringList chart{
            "-N",      QString::number(node), "--from", bounds[0], "--to", bounds[1], "--width",
            bounds[2], "--database"};
        const QByteArray fromFile = chartText(chart + QStringList{file}, m_dir.filePath("a.csv"));
        QVERIFY(fromFile.count('\n') > 20);
        QCOMPARE(chartText(chart + QStringList{uri}, m_dir.filePath("b.csv")), fromFile);

        MonitorDB a;
        MonitorDB b;
        QCOMPARE(errorOf([&] { a.open(file); }), QString());
        QCOMPARE(errorOf([&] { b.open(uri); }), QString());
        const auto nodes = [](MonitorDB& db) {
            QStringList list;
            for (auto all = db.allNodes(); !all->atEnd(); all->moveNext())
                list << u"%1|%2|%3"_s.arg(all->int32(u"Node ID"_s))
                            .arg(all->text(u"Node Name"_s), all->text(u"IP Address"_s));
            return list;
        };
        QCOMPARE(nodes(b), nodes(a));
        for (const QString& address :
             {u"10.0.0.9"_s, u"192.168.1.20"_s, u"1' OR '1'='1"_s, u"10.0.0"_s}) {
            const auto first = [&](MonitorDB& db) {
                const auto found = db.nodeByAddress(address);
                return found->atEnd() ? 0 : found->int32(u"Node ID"_s);
            };
            QCOMPARE(first(b), first(a));
        }
        QCOMPARE(readNodeTitles(b, node).name, readNodeTitles(a, node).name);
        QVERIFY(b.nodeById(99)->atEnd());
        const QStringList rows = allSamples(a, node);
        QCOMPARE(allSamples(b, node), rows);
        auto first = b.samples(node, Day - 10, Day + 10);
        auto second = b.samples(node, Day - 10, Day + 10);
        Sample s;
        int count = 0;
        while (first->next(s) && second->next(s))
            ++count;
        QCOMPARE(count, rows.size());
    }

    void collectCopiesOnlyWhatIsNew() {
        const QString file = m_dir.filePath(u"growing.db"_s);
        writeSource(file);
        CollectOptions o = options(file, u"site_growing"_s);
        o.batchRows = 5000;
        // Stopped after its first batch, as if killed: the next run completes.
        CollectReport report = copy(o, [](const CollectReport&) { return false; });
        QCOMPARE(report.nodesAdded, 7);
        QCOMPARE(report.polls, 5000);
        report = copy(o);
        QCOMPARE(report.polls, SourcePolls - 5000);
        QCOMPARE(report.nodesAdded + report.nodesChanged, 0);
        // Nothing new: nothing copied.
        QCOMPARE(copy(o).polls, 0);
        test::execSql(file, "INSERT INTO ResponseTime VALUES (2, 46328, 70, 70, 70, 0)");
        QCOMPARE(copy(o).polls, 1);
        // A second poll at the time of the newest one copied is new too.
        test::execSql(file, "INSERT INTO ResponseTime VALUES (2, 46328, 71, 71, 71, 0), "
                            "(2, 46328.00347222222, 72, 72, 72, 0); "
                            "UPDATE Nodes SET [Node Name] = 'core' WHERE [Node ID] = 2");
        report = copy(o);
        QCOMPARE(report.polls, 2);
        QCOMPARE(report.nodesChanged, 1);
        QCOMPARE(copy(o).polls, 0);

        MonitorDB a;
        MonitorDB b;
        QCOMPARE(errorOf([&] { a.open(file); }), QString());
        QCOMPARE(errorOf([&] { b.open(m_server->uri(u"postgres"_s, u"schema=site_growing"_s)); }),
                 QString());
        for (const int node : {1, 2})
            QCOMPARE(allSamples(b, node), allSamples(a, node));
        QCOMPARE(readNodeTitles(b, 2).name, u"core"_s);

        // The polls lie in one partition a month; an old month can be dropped
        // and stays dropped.
        PostgresConnection admin(o.to, PostgresConnection::Access::ReadWrite);
        PGresult* months = admin.exec("SELECT count(*) FROM pg_inherits WHERE inhparent = "
                                      "'site_growing.\"ResponseTime\"'::regclass");
        QCOMPARE(PQgetvalue(months, 0, 0), "2");
        PQclear(months);
        admin.run("DROP TABLE site_growing.\"ResponseTime_2026_10\"");
        QCOMPARE(copy(o).polls, 0);
        QCOMPARE(allSamples(b, 1).size(), 1440 + 1);

        // A dropped connection (the server restarted) is made again.
        admin.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE pid <> pg_backend_pid() AND datname = current_database()");
        QCOMPARE(errorOf([&] { QCOMPARE(allSamples(b, 2, Day, Day + 1).size(), 3); }), QString());
    }

    void errorsNameTheServerAndTheCause_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("cause");
        QTest::newRow("wrong password")
            << u"postgresql://tarnvue:not-the-password@127.0.0.1:%1/postgres"_s.arg(
                   m_server->port())
            << "Authentication failed on the PostgreSQL server 127.0.0.1:%1/postgres for user "
               "\"tarnvue\"";
        QTest::newRow("missing schema")
            << m_server->uri(u"postgres"_s, u"schema=berlin"_s)
            << "The PostgreSQL server 127.0.0.1:%1/postgres has no schema \"berlin\"";
        QTest::newRow("schema without the tables")
            << m_server->uri(u"postgres"_s, u"options=-csearch_path%3Dpublic"_s)
            << "The PostgreSQL server 127.0.0.1:%1/postgres has no table \"Nodes\" in schema "
               "\"public\"";
        QTest::newRow("missing database")
            << m_server->uri(u"nosuchdb"_s)
            << "Cannot connect to the PostgreSQL server 127.0.0.1:%1/nosuchdb";
    }
    void errorsNameTheServerAndTheCause() {
        QFETCH(QString, uri);
        QFETCH(QString, cause);
        MonitorDB db;
        const QString error = errorOf([&] {
            db.open(uri);
            db.allNodes();
        });
        QVERIFY2(error.contains(cause.arg(m_server->port())) && !error.contains("tarnvue-secret") &&
                     !error.contains("not-the-password"),
                 qPrintable(error));
    }
};

QTEST_MAIN(TestPostgres)
#include "test_postgres.moc"
