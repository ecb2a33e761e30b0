// Talking to the dealer's service, against the local stand-in and, for what
// the stand-in never answers, a canned HTTP peer: the bytes a statement
// travels as and what the client makes of every answer, a silent service and
// a proxy; the stand-in's own contract; a file downloaded whole into the cache
// or not at all, never outside it nor through what someone else planted; what
// survives a broken road (a transfer cut at half goes on from where it stopped,
// only for the same version of the file; a volume without room is refused
// before a byte is written; a quit or "Прервать" leaves no file at the cache
// path; only a certificate the client trusts for the service's host lets a
// statement out); the proxy chosen; the support log and the schedule of the
// automatic check.
#include "app/supportlog.h"
#include "app/updatecheckschedule.h"
#include "install/extraction.h"
#include "service/actionstop.h"
#include "service/downloadcache.h"
#include "service/filedownload.h"
#include "service/logging.h"
#include "service/proxy.h"
#include "service/proxydecision.h"
#include "service/serviceaddress.h"
#include "service/serviceexchange.h"
#include "service/statements.h"
#include "service/transfermeter.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "tests/support/archivebuilder.h"
#include "tests/support/cannedhttpserver.h"
#include "tests/support/devserviceprocess.h"
#include "tests/support/logcapture.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/testfiles.h"

#include <QtNetwork>
#include <QtTest>
#include <QtWidgets>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace zv;
using test::CannedHttpServer;
using test::fileBytes;
using test::writeFile;

namespace {
const QByteArray archive(300000, 'a');
const QByteArray whole = CannedHttpServer::okResponse("application/zip", archive);
const QString noHttp = "Не найдена или неверно введена настройка для HTTP прокси-сервера. HTTP = ";
const QString noSocks = "Не найдена или неверно введена настройка для SOCKS5 прокси-сервера. SOCKS5 = ";
const QString relativePath = "update/userszip/123.zip";

QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 251);
    return bytes;
}

struct Outcome
{
    bool ok;
    QString reason;
};

Outcome fetch(const QString& path, ActionStop* stop = nullptr, std::function<void()> onProgress = {},
              int stallSeconds = FileDownload::defaultStallSeconds)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    FileDownload fileDownload;
    fileDownload.setStallSeconds(stallSeconds);
    fileDownload.setStop(stop);
    if (onProgress)
        QObject::connect(&fileDownload, &FileDownload::progress, onProgress);
    const bool ok = fileDownload.run(manager, path);
    return {ok, fileDownload.failureReason()};
}

// The Range header of every file request the stand-in received, "" for none;
// through nginx over HTTP/2 its name comes in lower case.
QStringList rangesAsked(const test::DevServiceProcess& service)
{
    QStringList ranges;
    for (const QJsonValue& request : service.recorded()) {
        if (request["method"].toString() == "GET")
            ranges << request["headers"]["Range"].toString() + request["headers"]["range"].toString();
    }
    return ranges;
}

// "HTTP host:port", "SOCKS5 host:port" or "none"; a proxy never carries credentials.
QString described(const QNetworkProxy& proxy)
{
    const QString type = proxy.type() == QNetworkProxy::HttpProxy ? "HTTP " : proxy.type() == QNetworkProxy::Socks5Proxy ? "SOCKS5 " : "none";
    return proxy.user().isEmpty() && proxy.password().isEmpty() && type != "none"
               ? type + proxy.hostName() + ":" + QString::number(proxy.port()) : type;
}

// response: empty when the stand-in answers; row: the first row's columns a,
// b and c as text, "failed" when the query fails.
struct Answer { QByteArray response; QString statement, row; };
// own: "host:port", or empty for the browser's; proxy: as described().
struct Decision { QString own; bool http; QString browserText, proxy, message; };
// stored: use, browser's, HTTP, address, port as the page writes them;
// environment: name=value; box: "title|text" of what the user is told.
struct Stored { QVariantList stored; QByteArray environment; QString proxy, box; };
} // namespace

Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Decision)
Q_DECLARE_METATYPE(Stored)

class ServiceTest : public QObject
{
    Q_OBJECT

    test::DevServiceProcess m_service;
    test::DevServiceProcess m_onMariaDb;
    QTemporaryDir m_files;
    QString m_reason; // of the last download()

    // A GET of the path from the stand-in (response empty) or a peer giving this answer:
    // whether it succeeded, and how many requests were made.
    QPair<bool, int> download(const QString& path, const QByteArray& response = whole)
    {
        CannedHttpServer peer(response);
        peer.listen();
        setServiceBaseAddress(response.isEmpty() ? m_service.baseUrl() : response == "-" ? "http://127.0.0.1:1/" : peer.baseUrl());
        const int before = m_service.recorded().size();
        const Outcome outcome = fetch(path);
        m_reason = outcome.reason;
        return {outcome.ok, response.isEmpty() ? m_service.recorded().size() - before : peer.requests().size()};
    }

    const QByteArray m_original = pattern(200000, 'a');

    // nginx: reached through nginx in front, over HTTP/2 where offered.
    bool startService(test::DevServiceProcess& service, const QStringList& extra, bool nginx = false)
    {
        test::DevServiceProcess::Config config;
        config.filesDir = m_files.filePath("files");
        config.record = true;
        config.nginx = nginx;
        config.extraArguments = extra;
        if (!service.start(config))
            return false;
        setServiceBaseAddress(nginx ? service.frontUrl(true) : service.baseUrl());
        return true;
    }

private slots:
    void initTestCase()
    {
        test::enableTestMode();
        installSettingsFormat();
        QVERIFY(writeFile(m_files.filePath("files/update/a.zip"), archive) && writeFile(m_files.filePath("outside.zip"), "secret"));
        QVERIFY(QFile::link(m_files.filePath("outside.zip"), m_files.filePath("files/update/out.zip")));
        test::DevServiceProcess::Config config;
        config.filesDir = m_files.filePath("files");
        config.fixedDate = "2024-04-08";
        config.record = true;
        QVERIFY(m_service.start(config));
        config.mariadb = true;
        QVERIFY(m_onMariaDb.start(config));
    }

    void init()
    {
        QDir(downloadCacheFolder()).removeRecursively();
        QVERIFY(writeFile(m_files.filePath("files/" + relativePath), m_original));
    }

    void answers_data()
    {
        QTest::addColumn<Answer>("a");
        const auto json = [](const QByteArray& body) { return CannedHttpServer::okResponse("application/json", body); };
        QTest::newRow("stand-in: values as text") << Answer{QByteArray(), "select 5 as a, NULL as b, 'x\"\\' || char(10) as c", "5||x\"\\\n"};
        QTest::newRow("stand-in: fixed date") << Answer{QByteArray(), "SELECT CURDATE() as a;", "2024-04-08||"};
        QTest::newRow("stand-in: names in any letter case") << Answer{QByteArray(), "select `Серия` as a, 'ключИгранд' as b from `КЛЮЧИГРАНД`", "12345 abc|ключИгранд|"};
        QTest::newRow("stand-in: failing statement") << Answer{QByteArray(), "select a from nope", "failed"};
        QTest::newRow("text") << Answer{json("[{\"a\":\"ключ\"},{}]"), "", "ключ||"};
        QTest::newRow("number and null read empty") << Answer{json("[{\"a\":5,\"b\":null,\"c\":\"x\"}]"), "", "||x"};
        QTest::newRow("object, not array") << Answer{json("{\"a\":\"x\"}"), "", "||"};
        QTest::newRow("html page with 200") << Answer{CannedHttpServer::okResponse("text/html", "<p>x</p>"), "", "||"};
        QTest::newRow("status 500") << Answer{QByteArray("HTTP/1.1 500 Error\r\nContent-Length: 0\r\n\r\n"), "", "failed"};
        // Followed, it would come back to this peer a second time.
        QTest::newRow("redirect not followed") << Answer{QByteArray("HTTP/1.1 302 Found\r\nLocation: /api/x\r\nContent-Length: 0\r\n\r\n"), "", "||"};
        QTest::newRow("nobody listens") << Answer{QByteArray("-"), "", "failed"};
    }

    void answers()
    {
        QFETCH(Answer, a);
        CannedHttpServer peer(a.response);
        QVERIFY(peer.listen());
        setServiceBaseAddress(a.response.isEmpty() ? m_service.baseUrl() : a.response == "-" ? QString("http://127.0.0.1:1/") : peer.baseUrl());
        test::LogCapture log;
        const auto answer = sendServiceQuery(this, a.statement.isEmpty() ? "select 1" : a.statement, "getLicNB: ");
        const QJsonObject first = firstRow(answer.value_or(QJsonArray()));
        const QStringList columns{columnText(first, "a"), columnText(first, "b"), columnText(first, "c")};
        QCOMPARE(answer ? columns.join('|') : QString("failed"), a.row);
        QCOMPARE(log.contains("Error", "getLicNB: "), !answer);
        QCOMPARE(peer.requests().size(), a.response.size() > 1 ? 1 : 0);
        if (!a.response.isEmpty())
            return;
        // The bare statement in UTF-8 is the whole body, though it is declared JSON.
        const QJsonObject sent = m_service.recorded().last().toObject();
        QCOMPARE((QStringList{sent["method"].toString(), sent["path"].toString(), sent["headers"]["Content-Type"].toString(),
                              sent["headers"]["Accept"].toString(), QString::fromUtf8(QByteArray::fromBase64(sent["body"].toString().toLatin1()))}),
                 (QStringList{"POST", "/api/", "application/json", "application/json", a.statement}));
    }

    // Every statement the client sends, with ordinary values and with what
    // a user could type or a service could send in their place, on the demo
    // data in SQLite and in MariaDB, the dealer's dialect: row for row the
    // same answer, but for the differences the README explains. A hostile
    // value stays a value: on SQLite it matches nothing, on MariaDB at most
    // the key number it begins with; never every key.
    void bothEnginesAnswerEveryStatement_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sameAs"); // MariaDB answers what SQLite answers to this; empty: the statement itself
        const QStringList ordinary = statements::everyStatement("123", "12345 abc", "00077 xyz", "fr20");
        const QString widen = "' OR '1'='1";
        const QStringList hostile = statements::everyStatement("123 OR 1=1", "12345 abc" + widen, "x" + widen, "fr20" + widen);
        for (int i = 0; i < ordinary.size(); ++i) {
            QTest::addRow("%d", i) << ordinary[i] << "";
            if (ordinary[i] != hostile[i])
                QTest::addRow("%d hostile", i) << hostile[i] << (QVector<int>{1, 6, 7, 8, 10}.contains(i) ? ordinary[i] : "");
        }
        for (const char* table : {"ключи", "ключиГранд", "норм_база", "индекс", "разрешениеИнд", "разрешениеНБ", "currentProductVersion", "current_var"})
            QTest::addRow("%s", table) << QString("select * from `%1` order by 1, 2").arg(table) << "";
    }

    void bothEnginesAnswerEveryStatement()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sameAs);
        QJsonArray fromSqlite, fromMariaDb, expected;
        QVERIFY(m_service.sql(statement, &fromSqlite) && m_onMariaDb.sql(statement, &fromMariaDb) && m_service.sql(sameAs.isEmpty() ? statement : sameAs, &expected));
        QCOMPARE(fromSqlite.isEmpty(), statement.contains(" OR "));
        // MariaDB keeps change times as DATETIME: one written with a "T" comes back with a blank.
        QCOMPARE(QString(QJsonDocument(fromMariaDb).toJson()), QString(QJsonDocument(expected).toJson()).replace(QRegularExpression("(\\d{4}-\\d\\d-\\d\\d)T(\\d\\d:)"), "\\1 \\2"));
    }

    void standInRefusesWhatItCannotRun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray("unknown option --bogus");
        QTest::newRow("date not ISO") << QStringList{"--date", "08.04.2024"} << QByteArray("--date wants YYYY-MM-DD");
        QTest::newRow("port taken") << QStringList{"--listen", "127.0.0.1:" + QString::number(m_service.port())} << QByteArray("cannot listen");
    }

    void standInRefusesWhatItCannotRun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, error);
        QProcess process;
        process.start(test::DevServiceProcess::binaryPath(), arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains(error));
    }

    void download_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("response"); // empty: the stand-in serves its files
        QTest::addColumn<int>("requests");        // 0: refused before asking; a success only with a whole file
        QTest::addColumn<QByteArray>("part");     // kept from a broken transfer of version "v"; the whole file makes a success
        QTest::addColumn<QString>("reason");      // what the user is told, in part
        const QString outside = "Недопустимый путь файла на сервисе: ";
        const QByteArray none;
        QTest::newRow("whole file, older copy replaced") << "update/a.zip" << QByteArray() << 1 << none << "";
        QTest::newRow("404") << "update/b.zip" << QByteArray() << 1 << none << "Файл не найден на сервисе: update/b.zip";
        QTest::newRow("stand-in keeps to its folder") << "update/out.zip" << QByteArray() << 1 << none << "Файл не найден на сервисе";
        QTest::newRow("500") << "update/a.zip" << QByteArray("HTTP/1.1 500 Error\r\nContent-Length: 4\r\n\r\noops") << 1 << none << "Не удалось скачать файл. Сервер не смог ответить, попробуйте позже (Error transferring http://";
        QTest::newRow("nobody listens") << "update/a.zip" << QByteArray("-") << 0 << none << "Нет связи с сервисом. Сервер отказал в соединении (Connection refused)";
        QTest::newRow("redirect") << "update/a.zip" << QByteArray("HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 1\r\n\r\nm") << 1 << none << "Сервис ответил кодом 302 вместо файла";
        QTest::newRow("dropped connection") << "update/a.zip" << "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + archive.left(40000) << 1 << none << "Связь с сервисом прервалась, загрузка продолжится с места обрыва";
        QTest::newRow("climbs out") << "../outside.zip" << whole << 0 << none << outside;
        QTest::newRow("climbs out deeper") << "update/../../outside.zip" << whole << 0 << none << outside;
        QTest::newRow("only dots") << "update/.." << whole << 0 << none << outside;
        QTest::newRow("absolute") << QDir::tempPath() + "/outside.zip" << whole << 0 << none << outside;
        QTest::newRow("drive letter") << "C:/outside.zip" << whole << 0 << none << outside;
        QTest::newRow("empty") << "" << whole << 0 << none << outside;
        QTest::newRow("cache folder cannot be made") << "blocked/a.zip" << whole << 0 << none << "Не удалось создать папку загрузок: ";
        const QByteArray range = "HTTP/1.1 206 Partial Content\r\nETag: \"v\"\r\nContent-Range: bytes 100000-100999/300000\r\n";
        QTest::newRow("206 short of the end") << "update/a.zip" << range + "Content-Length: 1000\r\n\r\n" + archive.left(1000) << 1 << archive.left(100000) << "";
        QTest::newRow("416 for a whole part") << "update/a.zip" << QByteArray("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */300000\r\nContent-Length: 0\r\n\r\n") << 1 << archive << "";
    }

    void download()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, response);
        QFETCH(int, requests);
        QFETCH(QByteArray, part);
        QFETCH(QString, reason);
        const QString cached = QDir::tempPath() + "/zelvinora/" + path;
        const bool ok = (path == "update/a.zip" && response.isEmpty()) || part == archive;
        // A complete copy from before is replaced only by a whole file.
        const bool earlier = requests > 0;
        QVERIFY(!earlier || download(path, CannedHttpServer::okResponse("application/zip", "older")).first);
        QVERIFY(!path.startsWith("blocked") || writeFile(QDir::tempPath() + "/zelvinora/blocked", "a file"));
        QVERIFY(part.isEmpty() || (writeFile(cached + ".part", part) && writeFile(cached + ".part.validator", "\"v\"\n")));
        QCOMPARE(download(path, response), qMakePair(ok, requests));
        QCOMPARE(m_reason.left(reason.size()), reason);
        QCOMPARE(fileBytes(cached), ok ? archive : earlier ? "older" : QByteArray());
        QVERIFY(!QFileInfo::exists(QDir::tempPath() + "/outside.zip"));
        // Folders of the cache are the user's alone.
        for (QString folder = QFileInfo(cached).path(); ok && folder != QDir::tempPath(); folder = QFileInfo(folder).path())
            QCOMPARE(int(QFileInfo(folder).permissions() & 0x0077), 0);
    }

    void cutTransferGoesOnFromWhereItStopped_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QByteArray>("onService");
        QTest::addColumn<QString>("rangeAsked");
        QTest::newRow("same version: only the rest") << "" << m_original << "bytes=100000-";
        // The service then answers the whole new file with 200.
        QTest::newRow("file changed on the service")
            << "replace" << pattern(300000, 'q') << "bytes=100000-";
        QTest::newRow("validator lost: the part is dropped") << "forget" << m_original << "";
        QTest::newRow("stalled: kept, then only the rest") << "stall" << m_original << "bytes=100000-";
        QTest::newRow("through nginx: only the rest") << "nginx" << m_original << "bytes=100000-";
    }

    void cutTransferGoesOnFromWhereItStopped()
    {
        QFETCH(QString, between);
        QFETCH(QByteArray, onService);
        QFETCH(QString, rangeAsked);
        const QString target = cachePathOf(relativePath);
        {
            test::DevServiceProcess cutting;
            const bool stall = between == "stall";
            QVERIFY(startService(cutting, {stall ? "--stall-after" : "--cut-after", "100000"}, between == "nginx"));
            const Outcome cut = fetch(relativePath, nullptr, {}, stall ? 2 : FileDownload::defaultStallSeconds);
            QVERIFY(!cut.ok && !cut.reason.isEmpty());
            QCOMPARE(cut.reason.startsWith("Сервис не присылает данные 2 секунд"), stall);
            QVERIFY(!QFileInfo::exists(target));
            QCOMPARE(fileBytes(target + ".part"), m_original.left(100000));
        }
        if (between == "replace")
            QVERIFY(writeFile(m_files.filePath("files/" + relativePath), onService));
        if (between == "forget")
            QVERIFY(QFile::remove(target + ".part.validator"));

        test::DevServiceProcess whole;
        QVERIFY(startService(whole, {}, between == "nginx"));
        const Outcome resumed = fetch(relativePath);
        QVERIFY2(resumed.ok, qPrintable(resumed.reason));
        QCOMPARE(resumed.reason, QString());
        QCOMPARE(fileBytes(target), onService);
        QCOMPARE(rangesAsked(whole), QStringList{rangeAsked});
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files), QStringList{"123.zip"});
        if (between == "nginx")
            QCOMPARE(whole.frontLog(), "HTTP/2.0 GET /" + relativePath + " 206\n");
    }

    // 64 clients at once while 64 others hold their kept-alive connections
    // idle: each answered within a few answer times, none refused.
    void standInAnswersManyClientsAtOnce()
    {
        test::DevServiceProcess service;
        QVERIFY(service.start({true, "", "", "", 50})); // 50 ms an answer
        QNetworkRequest request(QUrl(service.baseUrl() + "api/"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        for (int round = 0, answered = 0; round < 2; ++round, answered = 0) {
            for (int i = 0; i < 64; ++i) {
                QNetworkReply* reply = (new QNetworkAccessManager(this))->post(request, QByteArray("SELECT 1"));
                connect(reply, &QNetworkReply::finished, this, [&, reply] { answered += reply->readAll() == "[{\"1\":\"1\"}]"; });
            }
            QTRY_COMPARE_WITH_TIMEOUT(answered, 64, 1000); // 20 answer times; 5 s and more when kept-alive connections held the workers
        }
    }

    void volumeWithoutRoomIsRefusedBeforeWriting()
    {
        // A sparse file announces more than the test's volume holds.
        const qint64 huge = 15LL << 40;
        QFile sparse(m_files.filePath("files/" + relativePath));
        if (!sparse.resize(huge) || QStorageInfo(QDir::tempPath()).bytesAvailable() >= huge)
            QSKIP("this file system cannot hold a sparse file larger than its free space");
        test::DevServiceProcess service;
        QVERIFY(startService(service, {}));
        test::LogCapture log;
        const Outcome outcome = fetch(relativePath);
        QVERIFY(!outcome.ok);
        const QString disk = QDir::toNativeSeparators(QStorageInfo(QDir::tempPath()).rootPath());
        QVERIFY2(outcome.reason.startsWith("Недостаточно места на диске " + disk + ": нужно 15 ТБ, свободно "),
                 qPrintable(outcome.reason));
        QVERIFY(log.contains("Error", "Cannot write file: " + cachePathOf(relativePath)));
        QCOMPARE(QDir(downloadCacheFolder() + "/update/userszip").entryList(QDir::Files),
                 QStringList());
    }

    void stoppedTransferLeavesOnlyItsPart_data()
    {
        QTest::addColumn<bool>("byQuit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Прервать") << false << ActionStop::byUserReason();
        QTest::newRow("the client quits") << true << "Загрузка прервана до завершения";
    }

    void stoppedTransferLeavesOnlyItsPart()
    {
        QFETCH(bool, byQuit);
        QFETCH(QString, reason);
        QVERIFY(writeFile(m_files.filePath("files/" + relativePath), pattern(64 << 20, 'z')));
        test::DevServiceProcess service;
        QVERIFY(startService(service, {}));
        ActionStop stop;
        const Outcome outcome = fetch(relativePath, &stop, [&] {
            if (byQuit)
                QCoreApplication::exit(0);
            else
                stop.request(ActionStop::byUserReason());
        });
        // The quit ends every event loop; the next main loop starts afresh.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.reason, reason);
        QVERIFY(!QFileInfo::exists(cachePathOf(relativePath)));
        QVERIFY(QFileInfo(cachePathOf(relativePath) + ".part").size() < (64 << 20));
    }

    void onlyTrustedCertificateForThisHostIsAccepted_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("signed by the trusted authority") << "good" << true;
        QTest::newRow("self-signed") << "selfsigned" << false;
        QTest::newRow("expired") << "expired" << false;
        QTest::newRow("another host's") << "otherhost" << false;
    }

    void onlyTrustedCertificateForThisHostIsAccepted()
    {
        QFETCH(QString, certificate);
        QFETCH(bool, accepted);
        const QString authority = test::trustedTestAuthority();
        test::DevServiceProcess service;
        QVERIFY(startService(service, {"--tls-cert", authority + "/" + certificate + ".pem",
                                       "--tls-key", authority + "/" + certificate + ".key"}));
        QVERIFY(service.baseUrl().startsWith("https://127.0.0.1:"));
        test::LogCapture log;
        QObject owner;
        const auto rows = sendServiceQuery(&owner, "SELECT CURDATE();", "tls: ");
        const Outcome fetched = fetch(relativePath);
        QCOMPARE(rows.has_value(), accepted);
        QCOMPARE(fetched.ok, accepted);
        // A refused certificate ends the connection before any request.
        QCOMPARE(service.recorded().size(), accepted ? 2 : 0);
        if (!accepted) {
            QVERIFY(log.contains("Error", "tls: SSL handshake failed"));
            QVERIFY(log.contains("Error", "downloadFile: certificate refused: "));
            QCOMPARE(fetched.reason, "Сертификат сервиса не прошёл проверку, соединение не установлено");
        }
    }

    // A file-size limit stands in for a full disk: writes past it fail.
    void fullDiskLeavesNoFile()
    {
        rlimit saved, small;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        small = {100000, saved.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto outcome = download("update/a.zip");
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(outcome, qMakePair(false, 1));
        QVERIFY(!QFileInfo::exists(cachePathOf("update/a.zip")));
    }

    // What another account could plant in a shared temporary folder is never
    // written through nor trusted.
    void plantsAreLeftAlone_data()
    {
        QTest::addColumn<QString>("link"); // empty: a file of another account
        QTest::newRow("link as the folder") << "update";
        QTest::newRow("link as the file") << "update/a.zip";
        QTest::newRow("another account's file") << "";
    }

    void plantsAreLeftAlone()
    {
        QFETCH(QString, link);
        QTemporaryDir elsewhere;
        const QString target = cachePathOf("update/a.zip");
        QVERIFY(writeFile(elsewhere.filePath("a.zip"), "planted") && QDir().mkpath(downloadCacheFolder() + (link == "update" ? "" : "/update")));
        if (link.isEmpty())
            QVERIFY(writeFile(target, "planted") && chown(QFile::encodeName(target).constData(), 65534, 65534) == 0);
        else
            QVERIFY(QFile::link(link == "update" ? elsewhere.path() : elsewhere.filePath("a.zip"), downloadCacheFolder() + "/" + link));
        QVERIFY(!isCachedFile(target));
        QVERIFY(!download("update/a.zip").first);
        QCOMPARE(fileBytes(elsewhere.filePath("a.zip")), QByteArray("planted"));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.zip"});
        QCOMPARE(fileBytes(target), QByteArray("planted"));
    }

    // A running download as the user reads it: how much of how much, how
    // fast, how long still (a part from an earlier try counts as there, not
    // as speed); a silence says so instead of a figure that stands still.
    void progressTexts()
    {
        const qint64 mb = 1024 * 1024;
        struct Case { qint64 start, at2s, total, now; const char *text, *cell; };
        const Case cases[] = {
            {0, 2 * mb, 10 * mb, 2000, "2,0 из 10 МБ, 1,0 МБ/с, осталось около 8 с", "2,0 из 10 МБ"},
            {100 * mb, 102 * mb, 3072 * mb, 2000, "0,1 из 3,0 ГБ, 1,0 МБ/с, осталось около 50 мин", "0,1 из 3,0 ГБ"},
            {0, 300 * mb + 100 * 1024, -1, 2000, "300,1 МБ, 150 МБ/с", "300,1 МБ"},
            {0, 5 * mb, 10 * mb, 7100, "Нет данных от сервиса 5 с…", "Нет данных от сервиса…"}};
        for (const Case& c : cases) {
            TransferMeter meter;
            meter.begin(c.start, 0);
            meter.update(c.at2s, c.total, 2000);
            QCOMPARE(meter.text(c.now), QString::fromUtf8(c.text));
            QCOMPARE(meter.shortText(c.now), QString::fromUtf8(c.cell));
        }
    }

    // The browser's text is either one host:port for every protocol or
    // "scheme=host:port" pieces joined by ";".
    void proxyDecision_data()
    {
        QTest::addColumn<Decision>("d");
        const QString list = "https=h2:8443;http=h1:8080;socks=s1:1080";
        QTest::newRow("own, browser's unread") << Decision{"p.local:3128", true, "h1:1", "HTTP p.local:3128", ""};
        QTest::newRow("one pair, HTTP") << Decision{"", true, "h1:3128", "HTTP h1:3128", ""};
        QTest::newRow("one pair, SOCKS5") << Decision{"", false, "h1:3128", "HTTP :0", noSocks};
        QTest::newRow("list, HTTP") << Decision{"", true, list, "HTTP h1:8080", ""};
        QTest::newRow("list, SOCKS5") << Decision{"", false, list, "SOCKS5 s1:1080", ""};
        QTest::newRow("no http entry") << Decision{"", true, "https=h2:8443;socks=s1:1080", "HTTP :0", noHttp};
        QTest::newRow("socks alone, HTTP takes it whole") << Decision{"", true, "socks=s1:1080", "HTTP socks=s1:1080", ""};
        QTest::newRow("entry without colon is named") << Decision{"", true, "http=h1;socks=s1:1", "HTTP :0", noHttp + "h1"};
        QTest::newRow("port cut to 16 bits, last piece wins") << Decision{"", true, "http=a:1;http=h1:70000", "HTTP h1:4464", ""};
    }

    void proxyDecision()
    {
        QFETCH(Decision, d);
        const ProxyChoice choice{true, d.own.isEmpty(), d.http, d.own.section(':', 0, 0), quint16(d.own.section(':', 1).toInt())};
        int reads = 0;
        const ProxyDecision decision = decideProxy(choice, [&] { return ++reads, d.browserText; });
        QCOMPARE(reads, d.own.isEmpty() ? 1 : 0);
        QCOMPARE(described(decision.proxy), d.proxy);
        QCOMPARE(decision.message, d.message);
        QCOMPARE(decision.action == ProxyDecision::Action::Unconfigured, !d.message.isEmpty());
    }

    // From the stored settings and, for the browser's proxy on this platform,
    // the environment, to the manager and what the user is told.
    void proxyFromTheStore_data()
    {
        QTest::addColumn<Stored>("s");
        QTest::newRow("off") << Stored{{false, false, true, "p.local", "3128"}, "http_proxy=", "none", ""};
        QTest::newRow("own, port cut") << Stored{{true, false, true, "p.local", "70000"}, "http_proxy=h1:1", "HTTP p.local:4464", ""};
        QTest::newRow("own SOCKS5") << Stored{{true, false, false, "s.local", "1080"}, "http_proxy=", "SOCKS5 s.local:1080", ""};
        QTest::newRow("browser's") << Stored{{true, true, true, "p.local", "1"}, "http_proxy=http://u:p@h1:3128/", "HTTP h1:3128", ""};
        QTest::newRow("browser's SOCKS5") << Stored{{true, true, false, "", "0"}, "all_proxy=socks5://s1:1080", "SOCKS5 s1:1080", ""};
        QTest::newRow("browser's, no SOCKS5") << Stored{{true, true, false, "", "0"}, "http_proxy=http://h1:3128", "HTTP :0", "Отсутствует настройка|" + noSocks};
        QTest::newRow("HTTP_PROXY without a port") << Stored{{true, true, true, "", "0"}, "HTTP_PROXY=h2", "HTTP h2:1080", ""};
        QTest::newRow("socks5h://") << Stored{{true, true, false, "", "0"}, "all_proxy=socks5h://s2:1081", "SOCKS5 s2:1081", ""};
        QTest::newRow("https_proxy alone is no HTTP entry") << Stored{{true, true, true, "", "0"}, "https_proxy=h3:3128", "HTTP :0", "Отсутствует настройка|" + noHttp};
    }

    void proxyFromTheStore()
    {
        QFETCH(Stored, s);
        QSettings settings;
        const QStringList names{keys::networkProxyUse, keys::networkProxyBrowser, keys::networkProxyHttp, keys::networkProxyAddress, keys::networkProxyPort};
        for (int i = 0; i < names.size(); ++i)
            settings.setValue(names[i], s.stored[i]);
        settings.sync();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy"})
            qunsetenv(name);
        const int equals = s.environment.indexOf('=');
        qputenv(s.environment.left(equals).constData(), s.environment.mid(equals + 1));
        MessageBoxCatcher boxes;
        QNetworkAccessManager manager;
        setNetworkProxy(manager, storedProxyChoice(), nullptr);
        QCOMPARE(described(manager.proxy()), s.proxy);
        QCOMPARE(boxes.titles().join(' ') + (boxes.titles().isEmpty() ? "" : "|") + boxes.texts().join(' '), s.box);
    }

    // A service that takes the question and never answers fails each one
    // after the silence limit; six at most are on their way at once.
    void silentServiceFailsEachQueryAfterTheLimit_data()
    {
        QTest::addColumn<int>("queries");
        QTest::newRow("one") << 1;
        QTest::newRow("ten, six at a time") << 10;
    }

    void silentServiceFailsEachQueryAfterTheLimit()
    {
        QFETCH(int, queries);
        CannedHttpServer silent{QByteArray()};
        QVERIFY(silent.listen());
        setServiceBaseAddress(silent.baseUrl());
        setServiceSilenceLimitMs(2000);
        test::LogCapture log;
        // The most questions the service held before the first one failed.
        int onTheWay = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { onTheWay = log.contains("Error", "no answer") ? onTheWay : silent.requests().size(); });
        watch.start(5);
        QElapsedTimer clock;
        clock.start();
        const auto answers = sendServiceQueries(this, QVector<ServiceQuery>(queries, {statements::serverDate(), "getVar:"}));
        setServiceSilenceLimitMs(30000);
        QCOMPARE(onTheWay, std::min(queries, 6));
        QCOMPARE(int(std::count(answers.cbegin(), answers.cend(), std::nullopt)), queries);
        QCOMPARE(log.lines().filter("Error: getVar:no answer for 2 s").size(), queries);
        QVERIFY(clock.elapsed() >= 1800); // coarse timers may fire a little early
    }

    // Behind a proxy the customer must use, the catalogue is not empty, asked
    // one query or several together.
    void queriesGoThroughTheApplicationsProxy()
    {
        for (const bool together : {false, true}) {
            CannedHttpServer proxy(CannedHttpServer::okResponse("application/json", "[{\"a\":\"via proxy\"}]"));
            QVERIFY(proxy.listen());
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", QUrl(proxy.baseUrl()).port()));
            // Qt never sends a loopback address through a proxy.
            setServiceBaseAddress("http://lk.zelvinora.test/");
            const auto rows = together ? sendServiceQueries(this, {{statements::serverDate(), "x: "}}).first()
                                       : sendServiceQuery(this, statements::serverDate(), "x: ");
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QCOMPARE(columnText(firstRow(rows.value_or(QJsonArray())), "a"), "via proxy");
            QVERIFY(proxy.requests().value(0).startsWith("POST http://lk.zelvinora.test/api/ "));
        }
    }

    void nextCheckIsCountedFromTheLastBuild()
    {
        const QDateTime built(QDate(2026, 12, 7), QTime(9, 30), Qt::LocalTime);
        QCOMPARE(nextUpdateCheck(built, 3, "h"), built.addSecs(3 * 3600));
        QCOMPARE(nextUpdateCheck(built, 1, "d"), built.addDays(1));
        QCOMPARE(nextUpdateCheck(built, 30, "d"), QDateTime(QDate(2027, 1, 6), QTime(9, 30)));
        QCOMPARE(nextUpdateCheck(QDateTime(), 1, "d"), QDateTime());
        // Zero, a negative number or a unit other than hours and days: never.
        for (const auto& [number, unit] : QVector<QPair<int, QString>>{{0, "d"}, {-2, "h"}, {2, "w"}, {2, ""}})
            QCOMPARE(nextUpdateCheck(built, number, unit), QDateTime());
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
        const auto line = [](int number) { return QString("line %1").arg(number, 4, 10, QLatin1Char('0')); };
        for (int i = 0; i < lines; ++i)
            QVERIFY(log.append(line(i)));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), files.size());
        for (int file = 0; file < files.size(); ++file) {
            QByteArray expected;
            for (const QString& number : files.at(file).split(' '))
                expected += line(number.toInt()).toUtf8() + '\n';
            QCOMPARE(fileBytes(folder.filePath("zelvinorapa.log" + (file ? "." + QString::number(file) : ""))), expected);
        }
    }

    // Last: from here on the process logs into the support log.
    void everyCategoryGoesIntoTheLogWithItsTimeAndNoCredentials()
    {
        installSupportLog();
        ZV_ERROR() << "getLicNB: " << "http://ivan:s3cret@proxy.local:3128/x refused";
        qCDebug(logInfo).noquote() << "dwnld proxy ivan:s3cret@proxy.local, socks5://ivan:@h";
        const QList<QByteArray> written = fileBytes(QDir(supportLogFolder()).filePath("zelvinorapa.log")).split('\n');
        QCOMPARE(written.size(), 3);
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY(written.at(0).startsWith(today.toUtf8()));
        QVERIFY(written.at(0).endsWith(" Error: getLicNB: http://***:***@proxy.local:3128/x refused"));
        QVERIFY(written.at(1).endsWith(" Info: dwnld proxy ***:***@proxy.local, socks5://***:***@h"));
        // Real 7-Zip checks and lists 3,000 files: one summary line, never the names.
        test::ArchiveBuilder builder;
        for (int i = 0; i < 3000; ++i)
            builder.addFile(QString("nb/f%1.dbf").arg(i, 4, 10, QLatin1Char('0')));
        QProcess sevenZip;
        test::LogCapture debugOutput;
        QVERIFY(builder.write(m_files.filePath("big.zip")) && testArchive(sevenZip, m_files.filePath("big.zip")) &&
                listArchive(sevenZip, m_files.filePath("big.zip")));
        const QByteArray log = fileBytes(QDir(supportLogFolder()).filePath("zelvinorapa.log"));
        QVERIFY(log.size() < SupportLog::defaultMaxBytes && !QFileInfo::exists(supportLogFilePath() + ".1"));
        QVERIFY2(log.contains("3001 entries, 3000 bytes unpacked, first \"nb\", last \"nb/f2999.dbf\"") && !log.contains("f1500"), log);
        QVERIFY(debugOutput.contains("default", "Path = nb/f1500.dbf"));
    }
};

QTEST_MAIN(ServiceTest)
#include "tst_service.moc"
