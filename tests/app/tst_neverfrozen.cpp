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
#include "settings/settingkeys.h"
#include "tests/support/devserviceprocess.h"
#include "tests/support/winrikfolderbuilder.h"
#include "tests/support/cannedhttpserver.h"
#include "tests/support/logcapture.h"

#include <QCheckBox>
#include <QDir>
#include <QSettings>
#include <QNetworkProxy>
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

QPushButton* button(DownloadTab& tab, const char* name)
{
    return tab.findChild<QPushButton*>(name);
}

QStringList titlesOf(DownloadTab& tab)
{
    auto* table = tab.findChild<QTableWidget*>("table");
    QStringList titles;
    for (int row = 0; row < table->rowCount(); ++row)
        titles << qobject_cast<QCheckBox*>(table->cellWidget(row, 0))->text();
    return titles;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class NeverFrozenTest : public QObject
{
    Q_OBJECT

    // The stand-in with its demo account (WinRIK key 123), slow enough to
    // look at the tab while a build waits, and a WinRIK folder.
    test::DevServiceProcess m_service;
    QTemporaryDir m_rik;

    // Installs and offers the bases nb0 .. nb<count-1>; each one's version
    // is asked of the service when it is offered.
    bool offerInstalledBases(int count)
    {
        test::WinRikFolderBuilder rik(m_rik.path());
        QVector<test::InstalRow> rows;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("nb%1").arg(i);
            rows.append({id, id, rik.path(id)});
            if (!rik.writeNbIni(id, QStringLiteral("1"), id) ||
                !m_service.sql(QStringLiteral("INSERT OR IGNORE INTO `норм_база` VALUES ('%1', "
                                              "'%1', '2', NULL, '', '')").arg(id)) ||
                !m_service.sql(QStringLiteral("INSERT OR IGNORE INTO `разрешениеНБ` VALUES "
                                              "(123, '%1')").arg(id)))
                return false;
        }
        return rik.writeInstal(rows);
    }

private slots:
    void initTestCase()
    {
        test::enableTestMode();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.240408"));
        test::DevServiceProcess::Config config;
        config.record = true;
        config.latencyMs = 150;
        QVERIFY(m_service.start(config));
        setServiceBaseAddress(m_service.baseUrl());
        // Two records of one endings table on offer, the table installed.
        QVERIFY(m_service.sql("INSERT INTO `current_var` (`number`, `type`, `name`) VALUES (8, 'loc', 'x')"));
        QVERIFY(test::WinRikFolderBuilder(m_rik.path()).writeEndingsTable("loc", {VAR()}));
        QSettings settings;
        settings.setValue(keys::generalUseRik, true);
        settings.setValue(keys::generalUseGrand, true);
        settings.setValue(keys::rikKey, QStringLiteral("123"));
        settings.setValue(keys::rikPath, m_rik.path());
        settings.setValue(keys::grandKeySerial, QStringLiteral("12345 abc"));
        settings.setValue(keys::grandKeyNumber, QStringLiteral("00077 xyz"));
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
        setServiceBaseAddress(m_service.baseUrl());
    }

    // Behind a proxy the customer must use, the catalogue is not empty.
    void queriesGoThroughTheApplicationsProxy_data()
    {
        QTest::addColumn<bool>("together");
        QTest::newRow("one query") << false;
        QTest::newRow("queries together") << true;
    }

    void queriesGoThroughTheApplicationsProxy()
    {
        QFETCH(bool, together);
        test::CannedHttpServer proxy(
            test::CannedHttpServer::okResponse("application/json", "[{\"a\":\"via proxy\"}]"));
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", QUrl(proxy.baseUrl()).port()));
        // Qt never sends a loopback address through a proxy.
        setServiceBaseAddress(QStringLiteral("http://lk.zelvinora.test/"));
        const auto rows = together ? sendServiceQueries(this, {{statements::serverDate(), "x: "}}).first()
                                   : sendServiceQuery(this, statements::serverDate(), "x: ");
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        setServiceBaseAddress(m_service.baseUrl());
        QVERIFY(rows.has_value());
        QCOMPARE(columnText(firstRow(*rows), "a"), QStringLiteral("via proxy"));
        QCOMPARE(proxy.requests().size(), 1);
        QVERIFY(proxy.requests().first().startsWith("POST http://lk.zelvinora.test/api/ "));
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
        DownloadTab tab(nullptr);
        button(tab, "updateButton")->click();
        const QStringList before = titlesOf(tab);
        QVERIFY(!before.isEmpty());

        struct Seen
        {
            int rows = -1;
            bool busy = false;
            bool downloadEnabled = true;
            bool installEnabled = true;
        } seen;
        QTimer::singleShot(200, &tab, [&] {
            seen = {tab.findChild<QTableWidget*>("table")->rowCount(),
                    tab.findChild<QProgressBar*>("busyIndicator")->isVisible(),
                    button(tab, "downloadButton")->isEnabled(),
                    button(tab, "downloadAndInstallButton")->isEnabled()};
        });
        tab.show();
        const int sentBefore = m_service.recorded().size();
        test::LogCapture log;
        button(tab, "updateButton")->click();
        QCOMPARE(log.lines().filter("getVar: endings table loc_all read, 1 records").size(), 1);
        QCOMPARE(m_service.recorded().size() - sentBefore, requests);
        QCOMPARE(tab.lastBuildWaits(), waits);
        QCOMPARE(titlesOf(tab), before);
        QCOMPARE(seen.rows, before.size());
        QVERIFY(seen.busy);
        QVERIFY(!seen.downloadEnabled && !seen.installEnabled);
        QVERIFY(!tab.findChild<QProgressBar*>("busyIndicator")->isVisible());
        QVERIFY(button(tab, "downloadButton")->isEnabled());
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
