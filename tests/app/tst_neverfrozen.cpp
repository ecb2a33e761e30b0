// The client under a slow or silent service, and what it keeps for support:
// exchanges that give up, catalogue builds that wait three times at most and
// replace the table in one step, the support log and the schedule of the
// automatic check.
#include "app/supportlog.h"
#include "app/updatecheckschedule.h"
#include "catalogue/downloadtab.h"
#include "service/logging.h"
#include "service/serviceaddress.h"
#include "service/serviceexchange.h"
#include "service/statements.h"
#include "tests/catalogue/cataloguefixture.h"
#include "tests/catalogue/catalogueworld.h"
#include "tests/support/logcapture.h"

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace zv;

namespace {

// Takes every connection and never says a word.
class SilentPeer : public QTcpServer
{
public:
    SilentPeer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setParent(this);
                ++accepted;
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
    int accepted = 0;
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class NeverFrozenTest : public QObject
{
    Q_OBJECT

    test::CatalogueWorld m_world;

    // Installs and offers the bases nb0 .. nb<count-1>; each one's version
    // is asked of the service when it is offered.
    bool offerInstalledBases(int count)
    {
        test::WinRikFolderBuilder rik = m_world.rik();
        QVector<test::InstalRow> rows;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("nb%1").arg(i);
            rows.append({id, id, rik.path(id)});
            if (!rik.writeNbIni(id, QStringLiteral("1"), id) ||
                !m_world.sql({QStringLiteral("INSERT OR IGNORE INTO `норм_база` VALUES ('%1', "
                                             "'%1', '2', NULL, '', '')").arg(id),
                              QStringLiteral("INSERT OR IGNORE INTO `разрешениеНБ` VALUES "
                                             "(123, '%1')").arg(id)}))
                return false;
        }
        return rik.writeInstal(rows);
    }

private slots:
    void initTestCase()
    {
        test::enableTestMode();
        test::CatalogueWorld::Options options;
        options.record = true;
        options.latencyMs = 150;
        QVERIFY2(m_world.start(options), qPrintable(m_world.errorString()));
    }

    void cleanup() { setServiceSilenceLimitMs(30000); }

    void silentServiceFailsEachQueryAfterTheLimit_data()
    {
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("onTheWayAtOnce");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("six") << 6 << 6;
        QTest::newRow("ten, six at a time") << 10 << 6;
    }

    void silentServiceFailsEachQueryAfterTheLimit()
    {
        QFETCH(int, queries);
        QFETCH(int, onTheWayAtOnce);
        SilentPeer peer;
        QVERIFY(peer.listen(QHostAddress::LocalHost));
        setServiceBaseAddress(peer.baseUrl());
        setServiceSilenceLimitMs(2000);
        int acceptedBeforeTheLimit = -1;
        QTimer::singleShot(1500, this, [&] { acceptedBeforeTheLimit = peer.accepted; });
        test::LogCapture log;
        QElapsedTimer clock;
        clock.start();
        const auto answers = sendServiceQueries(
            this, QVector<ServiceQuery>(queries, {statements::serverDate(), "getVar:"}));
        QCOMPARE(acceptedBeforeTheLimit, onTheWayAtOnce);
        QCOMPARE(answers.size(), queries);
        for (const auto& answer : answers)
            QVERIFY(!answer.has_value());
        QCOMPARE(log.lines().filter(QStringLiteral("Error: getVar:no answer for 2 s")).size(),
                 queries);
        QVERIFY(clock.elapsed() >= 1800); // coarse timers may fire a little early
        setServiceBaseAddress(m_world.service().baseUrl());
    }

    void buildWaitsAtMostThreeTimes_data()
    {
        QTest::addColumn<int>("bases");
        QTest::addColumn<int>("waits");
        QTest::addColumn<int>("requests");
        QTest::newRow("no base installed") << 0 << 2 << 7;
        QTest::newRow("two bases") << 2 << 3 << 10;
        QTest::newRow("eight bases") << 8 << 3 << 16;
    }

    // While the answers are on their way the old rows stay, a busy sign
    // shows and nothing can be downloaded or installed.
    void buildWaitsAtMostThreeTimes()
    {
        QFETCH(int, bases);
        QFETCH(int, waits);
        QFETCH(int, requests);
        QVERIFY(offerInstalledBases(bases));
        m_world.applySettings(true, true);
        DownloadTab tab(nullptr);
        test::rebuild(tab);
        const QStringList before = test::titlesOf(tab);
        QVERIFY(!before.isEmpty());

        struct Seen
        {
            int rows = -1;
            bool busy = false;
            bool downloadEnabled = true;
            bool installEnabled = true;
        } seen;
        QTimer::singleShot(200, &tab, [&] {
            seen = {test::tableOf(tab)->rowCount(),
                    tab.findChild<QProgressBar*>("busyIndicator")->isVisible(),
                    test::buttonOf(tab, "downloadButton")->isEnabled(),
                    test::buttonOf(tab, "downloadAndInstallButton")->isEnabled()};
        });
        tab.show();
        const int sentBefore = m_world.service().recorded().size();
        test::rebuild(tab);
        QCOMPARE(m_world.service().recorded().size() - sentBefore, requests);
        QCOMPARE(tab.lastBuildWaits(), waits);
        QCOMPARE(test::titlesOf(tab), before);
        QCOMPARE(seen.rows, before.size());
        QVERIFY(seen.busy);
        QVERIFY(!seen.downloadEnabled && !seen.installEnabled);
        QVERIFY(!tab.findChild<QProgressBar*>("busyIndicator")->isVisible());
        QVERIFY(test::buttonOf(tab, "downloadButton")->isEnabled());
    }

    void nextCheckIsCountedFromTheLastBuild_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QDateTime>("due");
        const QDateTime built(QDate(2026, 12, 7), QTime(9, 30), Qt::LocalTime);
        QTest::newRow("3 hours") << 3 << "h" << built.addSecs(3 * 3600);
        QTest::newRow("1 day") << 1 << "d" << built.addDays(1);
        QTest::newRow("30 days") << 30 << "d" << QDateTime(QDate(2027, 1, 6), QTime(9, 30));
        QTest::newRow("zero: never") << 0 << "d" << QDateTime();
        QTest::newRow("negative: never") << -2 << "h" << QDateTime();
        QTest::newRow("unknown unit: never") << 2 << "w" << QDateTime();
        QTest::newRow("empty unit: never") << 2 << "" << QDateTime();
    }

    void nextCheckIsCountedFromTheLastBuild()
    {
        QFETCH(int, number);
        QFETCH(QString, unit);
        QFETCH(QDateTime, due);
        const QDateTime built(QDate(2026, 12, 7), QTime(9, 30), Qt::LocalTime);
        QCOMPARE(nextUpdateCheck(built, number, unit), due);
        QCOMPARE(nextUpdateCheck(QDateTime(), number, unit), QDateTime());
    }

    void credentialsNeverReachTheLog_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("written");
        QTest::newRow("url") << "get http://ivan:s3cret@proxy.local:3128/x"
                             << "get http://***:***@proxy.local:3128/x";
        QTest::newRow("proxy address") << "proxy ivan:s3cret@proxy.local"
                                       << "proxy ***:***@proxy.local";
        QTest::newRow("empty password") << "socks5://ivan:@h" << "socks5://***:***@h";
        QTest::newRow("plain error") << "getLicNB: Connection refused"
                                     << "getLicNB: Connection refused";
    }

    void credentialsNeverReachTheLog()
    {
        QFETCH(QString, line);
        QFETCH(QString, written);
        QTemporaryDir folder;
        QVERIFY(SupportLog(folder.path()).append(line));
        QCOMPARE(fileBytes(folder.filePath("zelvinorapa.log")), written.toUtf8() + '\n');
    }

    void logKeepsAFewFilesOfItsSize_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("files"); // newest first, lines by number
        QTest::newRow("fits") << 3 << QStringList{"0 1 2"};
        QTest::newRow("one more rotates") << 4 << QStringList{"3", "0 1 2"};
        QTest::newRow("oldest dropped") << 13 << QStringList{"12", "9 10 11", "6 7 8"};
    }

    void logKeepsAFewFilesOfItsSize()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, files);
        QTemporaryDir folder;
        // Lines of 10 bytes with their line end; three fit into 30 bytes.
        const SupportLog log(folder.path(), 30, 2);
        for (int i = 0; i < lines; ++i)
            QVERIFY(log.append(QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0'))));
        QStringList names = {"zelvinorapa.log", "zelvinorapa.log.1", "zelvinorapa.log.2"};
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), files.size());
        for (int file = 0; file < files.size(); ++file) {
            QByteArray expected;
            for (const QString& number : files.at(file).split(' '))
                expected += QStringLiteral("line %1\n").arg(number.toInt(), 4, 10, QLatin1Char('0')).toUtf8();
            QCOMPARE(fileBytes(folder.filePath(names.at(file))), expected);
        }
    }

    void everyCategoryGoesIntoTheLogWithItsTime()
    {
        installSupportLog();
        ZV_ERROR() << "getLicNB: " << "http://ivan:s3cret@h/ refused";
        qCDebug(logInfo).noquote() << "dwnld";
        const QList<QByteArray> written =
            fileBytes(QDir(supportLogFolder()).filePath("zelvinorapa.log")).split('\n');
        QCOMPARE(written.size(), 3);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY(written.at(0).startsWith(today.toUtf8()));
        QVERIFY(written.at(0).endsWith(" Error: getLicNB: http://***:***@h/ refused"));
        QVERIFY(written.at(1).endsWith(" Info: dwnld"));
    }
};

QTEST_MAIN(NeverFrozenTest)
#include "tst_neverfrozen.moc"
